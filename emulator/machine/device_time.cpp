#include "machine/device_time.h"

#include <ce/clock.h>
#include <ce/scheduler.h>

namespace ce::cesim {

namespace {
constexpr uint32_t kPollMs = 5;
constexpr uint32_t kRealClockGraceMs = 1000;
}  // namespace

Waited waitUntil(const std::function<bool()>& condition, uint32_t deviceMs) {
  const uint32_t start = ce::clock::nowMs();
  for (;;) {
    ce::sched::settle();
    if (condition()) {
      // Real clock: what made it hold may still be at work (a window put up before its
      // thread has given it the focus); the next line meets it done.
      if (ce::sched::clockKind() == ce::sched::ClockKind::realTime) ce::sched::settle();
      return {true, {}};
    }
    if (ce::clock::nowMs() - start >= deviceMs) return {};
    if (ce::sched::Stuck stuck = ce::sched::stuckReport(); stuck.stuck) return {false, stuck};
    ce::sched::sleep(kPollMs);
  }
}

std::string stuckSuffix(const Waited& waited) {
  if (!waited.stuck.stuck) return {};
  if (!waited.stuck.deadlock)
    return "; the device is idle: nothing on it will happen without input";
  return "; deadlock: threads of the device wait on one another, so nothing on it can change "
         "any more:\n" +
         waited.stuck.threads;
}

bool holds(const std::function<bool()>& condition) {
  if (ce::sched::clockKind() == ce::sched::ClockKind::virtualTime) {
    ce::sched::settle();
    return condition();
  }
  return waitUntil(condition, kRealClockGraceMs).held;
}

}  // namespace ce::cesim
