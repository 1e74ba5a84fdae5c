#include "machine/device_power.h"

#include <ce/clock.h>
#include <ce/input_queue.h>
#include <ce/image.h>
#include <ce/registry_host.h>
#include <ce/scheduler.h>
#include <ce/screen.h>
#include <ce/usb_host.h>
#include <ce/windows_host.h>

namespace ce::cesim {

namespace {
constexpr const char* kHiveFile = "registry.reg";
}

bool powerOn(const Options& options, PoweredDevice& device, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(options.image, ec)) {
    error = "cesim: no image folder " + options.image.string();
    return false;
  }
  if (options.trace && !device.trace.open(*options.trace, error)) return false;

  if (!ce::sched::configure(scheduleSettings(options), error)) {
    error = "cesim: " + error;
    return false;
  }
  // The boot runs on the scenario's thread: the person at the device, and its first thread.
  ce::sched::enter("scenario", ce::sched::kHardwarePriority);
  ce::screen::init(options.width, options.height);
  ce::image::setRoot(options.image);

  // A hive that does not load stays as it is: persisting starts only after a good load.
  std::filesystem::path hive = device.state.path() / kHiveFile;
  if (std::filesystem::exists(hive, ec) && !ce::registry::load(hive, error)) return false;
  ce::registry::persistTo(hive);

  ce::windows::startShell(options.taskbar);
  if (options.pcap) {
    if (!ce::usb::startCapture(*options.pcap, error)) {
      error = "cesim: --pcap: cannot capture: " + error;
      return false;
    }
    device.capturing = true;
  }
  return true;
}

std::vector<std::string> powerOff(PoweredDevice& device) {
  std::vector<std::string> lost;
  std::string error;
  if (device.capturing && !ce::usb::stopCapture(error)) lost.push_back("cesim: " + error);
  device.capturing = false;
  if (!device.trace.close(error)) lost.push_back(error);
  device.state.removeIfTemporary();
  return lost;
}

}  // namespace ce::cesim
