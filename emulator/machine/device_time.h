// The scenario runner's waits for something to happen on the device.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace ce::cesim {

struct Waited {
  bool held = false;
  // Virtual clock: when nothing on the device could change any more (every device thread
  // blocked with nothing due), what each thread waits on; the wait gave up at that point.
  std::string stuck;
  explicit operator bool() const { return held; }
};

// Looks at `condition` every few ms of device time, at most for `deviceMs`. On the virtual
// clock it looks only once no device thread is ready to run.
Waited waitUntil(const std::function<bool()>& condition, uint32_t deviceMs);

// What a failed wait's message adds when the device was stuck.
std::string stuckSuffix(const Waited& waited);

// Whether an `expect` holds. Virtual clock: now, once no device thread is ready to run.
// Real clock: now or within a grace of 1000 ms of device time, since the device's threads
// run beside the scenario's.
bool holds(const std::function<bool()>& condition);

}  // namespace ce::cesim
