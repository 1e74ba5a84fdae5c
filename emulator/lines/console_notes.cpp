#include "lines/console_notes.h"

#include <ce/usb_host.h>
#include <ce/utf8.h>

namespace ce::cesim {
namespace {

namespace sc = ce::scenario;

std::string whatBecameOf(const sc::Plug& plug) {
  const std::string controller =
      "plugged " + std::to_string(plug.vendor) + "/" + std::to_string(plug.product);
  for (const ce::usb::PluggedDevice& d : ce::usb::pluggedDevices()) {
    if (d.vendor != plug.vendor || d.product != plug.product) continue;
    const std::string dll = ce::text::toUtf8(d.dll);
    switch (d.client) {
      case ce::usb::ClientState::attached:
        return controller + ": its driver " + dll + " took it";
      case ce::usb::ClientState::noKey:
        return controller + ": no driver (no client key under " + ce::text::toUtf8(d.lookedUnder) +
               ")";
      case ce::usb::ClientState::notLoaded:
        return controller + ": no driver (" + dll + " did not load)";
      case ce::usb::ClientState::noAttach:
        return controller + ": no driver (" + dll + " exports no USBDeviceAttach)";
      case ce::usb::ClientState::refused:
        return controller + ": the driver " + dll + " did not take it (see its debug lines)";
      case ce::usb::ClientState::lookingUp:
        return controller + ": its driver is still being looked up";
    }
  }
  return controller;
}

bool isExpect(const sc::Line& line) {
  return std::visit(
      [](const auto& command) {
        using T = std::decay_t<decltype(command)>;
        return std::is_same_v<T, sc::ExpectWindow> || std::is_same_v<T, sc::ExpectMsgbox> ||
               std::is_same_v<T, sc::ExpectPixel> || std::is_same_v<T, sc::ExpectParam> ||
               std::is_same_v<T, sc::ExpectReg> || std::is_same_v<T, sc::ExpectTrace> ||
               std::is_same_v<T, sc::ExpectAccuracyMax> ||
               std::is_same_v<T, sc::ExpectAccuracyRatio>;
      },
      line.command);
}

}  // namespace

std::string noteOn(const Session& session, const sc::Line& line) {
  if (isExpect(line)) return "holds";
  if (const auto* plug = std::get_if<sc::Plug>(&line.command)) return whatBecameOf(*plug);
  if (std::holds_alternative<sc::Unplug>(line.command)) return "unplugged";
  if (const auto* shot = std::get_if<sc::Shot>(&line.command))
    return "wrote " + outputFile(session, shot->file).string();
  if (const auto* report = std::get_if<sc::Report>(&line.command))
    return "wrote " + outputFile(session, report->file).string() + ", its pictures beside it";
  return {};
}

void sayWhatItDid(Session& session, const sc::Line& line, const std::string& where) {
  if (std::string note = noteOn(session, line); !note.empty())
    session.terminal.say(where + ": " + note);
}

}  // namespace ce::cesim
