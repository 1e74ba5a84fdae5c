#include "lines/failure_hints.h"

#include <windows.h>

#include <vector>

#include <ce/image.h>
#include <ce/usb_host.h>
#include <ce/utf8.h>
#include <ce/windows_host.h>

#include "script/lower_case.h"

namespace ce::cesim {
namespace {

std::string listed(const std::vector<std::u16string>& paths, const std::string& one,
                   const std::string& many) {
  if (paths.empty()) return "it holds no " + one;
  std::string out = "its " + many + " are ";
  for (size_t i = 0; i < paths.size(); ++i) out += (i ? ", " : "") + ce::text::toUtf8(paths[i]);
  return out;
}

// Whether a client key lies under `parent` now.
bool hasClientKey(const std::u16string& parent) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, parent.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  WCHAR name[MAX_PATH];
  DWORD length = MAX_PATH;
  const bool found =
      RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

// The first of `names` that is `wanted` in other capitals, as "; did you mean the <what> ...".
std::string nearMiss(std::string_view wanted, const std::vector<std::u16string>& names,
                     const std::string& what) {
  const std::string folded = ce::scenario::lowerCase(wanted);
  for (const std::u16string& name : names) {
    const std::string text = ce::text::toUtf8(name);
    if (text != wanted && ce::scenario::lowerCase(text) == folded)
      return "; did you mean the " + what + " \"" + text + "\"? (it differs only in case)";
  }
  return {};
}

std::string whyNoDriver(const ce::usb::PluggedDevice& device) {
  const std::string controller = "the plugged controller " + std::to_string(device.vendor) + "/" +
                                 std::to_string(device.product);
  const std::string under = ce::text::toUtf8(device.lookedUnder);
  const std::string dll = ce::text::toUtf8(device.dll);
  switch (device.client) {
    case ce::usb::ClientState::noKey:
      if (hasClientKey(device.lookedUnder)) {
        return controller + " has no driver (no client key under " + under +
               " when it was plugged; one was written since: unplug and plug again)";
      }
      return controller + " has no driver (no client key under " + under +
             ": install the driver with Ordane or usb-install before the plug)";
    case ce::usb::ClientState::notLoaded:
      return controller + " has no driver (its client key's DLL " + dll + " did not load)";
    case ce::usb::ClientState::noAttach:
      return controller + " has no driver (its client key's DLL " + dll +
             " exports no USBDeviceAttach)";
    case ce::usb::ClientState::refused:
      return "the driver " + dll + " did not accept " + controller +
             " (its debug lines in the trace say why)";
    case ce::usb::ClientState::lookingUp:
    case ce::usb::ClientState::attached:
      break;
  }
  return {};
}

}  // namespace

std::string imageProgramsHint() {
  return listed(ce::image::programs(), "program", "programs");
}

std::string imageLibrariesHint() {
  return listed(ce::image::libraries(), "library", "libraries");
}

bool needsTheDriver(std::string_view traceText) {
  // Pointer events, the driver's debug lines ("TAVRIN: ...", "!TAVRIN:...", "VAVADE: ...")
  // and an ioctl's outcome ("UTP1: code=3 ...").
  const std::string text = ce::scenario::lowerCase(traceText);
  for (std::string_view mark : {"mouse_event", "tavrin:", "vavade", ": code="}) {
    if (text.find(mark) != std::string::npos) return true;
  }
  return false;
}

std::string missingDriverHint() {
  for (const ce::usb::PluggedDevice& device : ce::usb::pluggedDevices()) {
    if (std::string why = whyNoDriver(device); !why.empty()) return ": " + why;
  }
  return {};
}

std::string buttonNearMiss(std::string_view text) {
  return nearMiss(text, ce::windows::buttonTexts(), "button");
}

std::string windowNearMiss(std::string_view title) {
  std::vector<std::u16string> titles;
  for (const ce::windows::Info& w : ce::windows::list())
    if (!w.parent) titles.push_back(w.title);
  return nearMiss(title, titles, "window");
}

}  // namespace ce::cesim
