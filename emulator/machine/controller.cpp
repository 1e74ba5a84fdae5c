#include "machine/controller.h"

#include <device/faults.h>
#include <device/panel_model.h>
#include <device/touch_controller.h>

#include <ce/screen.h>
#include <ce/usb_host.h>

namespace ce::cesim {
namespace {

// Enumeration, the client's attach and its settings push, even with a controller that
// answers no command (four attempts at each of the settings).
constexpr uint32_t kPlugSettleMs = 20000;
constexpr uint64_t kPanelSeed = 1;  // the same noise at every run

}  // namespace

std::string panelProblem(const std::string& profile) {
  if (ce::device::panelProfile(profile)) return {};
  return "expected a panel profile (ideal, typical, warped), found \"" + profile + "\"";
}

Controller::Controller() = default;
Controller::~Controller() = default;

Outcome Controller::plug(const PlugRequest& request) {
  ce::device::ControllerConfig config;
  config.vendor = request.vendor;
  config.product = request.product;
  std::string error;
  for (const std::string& fault : request.faults) {
    if (!ce::device::parseFault(fault, config.faults, error)) return badInput(error);
  }
  std::optional<ce::device::PanelProfile> panel = ce::device::panelProfile(request.panel.profile);
  if (!panel) return badInput(panelProblem(request.panel.profile));
  // The test is on the optional, not the number, so a given noise of 0 also replaces the profile's
  // own.
  if (request.panel.noise) panel->noise = *request.panel.noise;
  config.panel = *panel;
  config.screenWidth = ce::screen::width();
  config.screenHeight = ce::screen::height();
  config.flashFolder = request.flashDir;
  config.seed = kPanelSeed;
  std::shared_ptr<ce::device::TouchController> device =
      ce::device::TouchController::create(config, error);
  if (!device) return badInput(error);
  int port = ce::usb::plug(device);
  {
    std::lock_guard lock(mutex_);
    device_ = device;
    port_ = port;
    request_ = request;
  }
  // The device is already stored at this point, so a timeout fails the line but leaves the
  // controller plugged.
  if (!ce::usb::waitIdle(kPlugSettleMs)) {
    return failed("expected the USB stack to settle within " + std::to_string(kPlugSettleMs) +
                  " ms after the plug, found it busy");
  }
  return std::nullopt;
}

void Controller::unplug() {
  std::shared_ptr<ce::device::TouchController> device;
  int port = -1;
  {
    std::lock_guard lock(mutex_);
    // The swap empties device_ under the lock, so other threads see it unplugged at once, while
    // the USB call below runs without the lock. A second unplug finds null and does nothing.
    device.swap(device_);
    port = port_;
    port_ = -1;
  }
  if (device) ce::usb::unplug(port);
}

bool Controller::plugged() const {
  std::lock_guard lock(mutex_);
  return device_ != nullptr;
}

bool Controller::penDown(int x, int y) {
  std::lock_guard lock(mutex_);
  if (!device_) return false;
  device_->penDown(x, y);
  return true;
}

bool Controller::penMove(int x, int y) {
  std::lock_guard lock(mutex_);
  if (!device_) return false;
  device_->penMove(x, y);
  return true;
}

bool Controller::penUp() {
  std::lock_guard lock(mutex_);
  if (!device_) return false;
  device_->penUp();
  return true;
}

std::optional<uint16_t> Controller::parameter(uint8_t index) const {
  std::lock_guard lock(mutex_);
  if (!device_) return std::nullopt;
  return device_->parameter(index);
}

std::optional<TableParameters> Controller::table() const {
  std::lock_guard lock(mutex_);
  if (!device_) return std::nullopt;
  TableParameters table{};
  // All 50 values, 0x00 to 0x31, are read under one lock, so an unplug cannot come between them.
  for (size_t p = 0; p < table.size(); ++p) table[p] = device_->parameter(static_cast<uint8_t>(p));
  return table;
}

std::optional<PanelChoice> Controller::panel() const {
  std::lock_guard lock(mutex_);
  // unplug() leaves request_ as it was, so device_ has to decide; otherwise the last panel would
  // still be reported after the unplug.
  if (!device_) return std::nullopt;
  return request_.panel;
}

std::optional<PlugRequest> Controller::pluggedWith() const {
  std::lock_guard lock(mutex_);
  if (!device_) return std::nullopt;
  return request_;
}

}  // namespace ce::cesim
