/*
 * Keeps the table of driver devices and settles when a driver's module may be unloaded. An
 * EntryCall counts itself in while its device is present; its destructor counts itself out and
 * asks moduleToRelease whether that was the last use. The table, the presence flag and the counts
 * share one lock, devicesLock().
 */
#include "devmgr/stream_devices.h"

#include <map>

#include "kernel/wide_text.h"

namespace ce::devmgr {
namespace {

std::map<std::u16string, std::shared_ptr<StreamDevice>>& names() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static auto& m = *new std::map<std::u16string, std::shared_ptr<StreamDevice>>;
  return m;
}

}  // namespace

std::mutex& devicesLock() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static std::mutex& m = *new std::mutex;
  return m;
}

std::shared_ptr<StreamDevice> deviceNamed(std::u16string_view name) {
  auto it = names().find(ce::text::folded(name));
  return it == names().end() ? nullptr : it->second;
}

bool takeName(const std::shared_ptr<StreamDevice>& device) {
  return names().emplace(ce::text::folded(device->name), device).second;
}

void dropName(const StreamDevice& device) {
  auto it = names().find(ce::text::folded(device.name));
  // The name may have passed to another device, so the entry goes only if it holds this very
  // object.
  if (it != names().end() && it->second.get() == &device) names().erase(it);
}

std::shared_ptr<StreamDevice> findDevice(std::u16string_view name) {
  std::lock_guard guard(devicesLock());
  auto device = deviceNamed(name);
  return device && device->present ? device : nullptr;
}

EntryCall::EntryCall(std::shared_ptr<StreamDevice> device) : device_(std::move(device)) {
  std::lock_guard guard(devicesLock());
  if (device_->present) {
    ++device_->callsInFlight;
    entered_ = true;
  }
}

EntryCall::~EntryCall() {
  if (!entered_) return;
  HMODULE release;
  {
    std::lock_guard guard(devicesLock());
    --device_->callsInFlight;
    release = moduleToRelease(*device_);
  }
  // Unloading happens outside devicesLock(): it runs the module's own exit code, which would
  // deadlock if it came back for that lock.
  if (release) FreeLibrary(release);
}

HMODULE moduleToRelease(StreamDevice& device) {
  if (device.present || device.callsInFlight > 0 || device.moduleReleased) return nullptr;
  device.moduleReleased = true;
  return device.module;
}

}  // namespace ce::devmgr
