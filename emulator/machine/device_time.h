// The scenario runner's waits for something to happen on the device.
#pragma once
#include <ce/scheduler.h>

#include <cstdint>
#include <functional>
#include <string>

namespace ce::cesim {

struct Waited {
  bool held = false;
  // Virtual clock: nothing on the device could change any more without input (every device
  // thread blocked with nothing due), so the wait gave up at that point.
  ce::sched::Stuck stuck;
  explicit operator bool() const { return held; }
};

// Looks at `condition` every few ms of device time, at most for `deviceMs`. On the virtual
// clock it looks only once no device thread is ready to run.
Waited waitUntil(const std::function<bool()>& condition, uint32_t deviceMs);

// What a failed wait's message adds when the device was stuck: that it is idle, or that
// its threads wait on one another (a deadlock), with each thread and what it waits on.
std::string stuckSuffix(const Waited& waited);

// Whether an `expect` holds. Virtual clock: now, once no device thread is ready to run.
// Real clock: now or within a grace of 1000 ms of device time, since the device's threads
// run beside the scenario's.
bool holds(const std::function<bool()>& condition);

}  // namespace ce::cesim
