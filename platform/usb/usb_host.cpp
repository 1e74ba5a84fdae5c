// The host-side entry points of ce/usb_host.h.
#include <ce/usb_host.h>

#include "usb/stack.h"

namespace ce::usb {

int plug(std::shared_ptr<Device> device) {
  // The pointer is taken by value and moved on, so this layer holds no reference to the device
  // once the call returns.
  return Stack::instance().plug(std::move(device));
}
void unplug(int id) {
  Stack::instance().unplug(id);
}
bool waitIdle(uint32_t deviceMs) {
  return Stack::instance().waitIdle(deviceMs);
}
bool accepted(int id) {
  return Stack::instance().accepted(id);
}

std::vector<PluggedDevice> pluggedDevices() {
  return Stack::instance().pluggedDevices();
}

bool startCapture(const std::filesystem::path& file, std::string& error) {
  return deviceCapture().open(file, error);
}

bool stopCapture(std::string& error) {
  // Write failures met during the capture surface here, so the result needs checking.
  return deviceCapture().close(error);
}

}  // namespace ce::usb
