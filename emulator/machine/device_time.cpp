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
    if (condition()) return {true, {}};
    if (ce::clock::nowMs() - start >= deviceMs) return {};
    if (std::string stuck = ce::sched::stuckReport(); !stuck.empty()) return {false, stuck};
    ce::sched::sleep(kPollMs);
  }
}

std::string stuckSuffix(const Waited& waited) {
  if (waited.stuck.empty()) return {};
  return "; nothing on the device can change any more: every device thread waits for what no "
         "thread will do (a deadlock):\n" +
         waited.stuck;
}

bool holds(const std::function<bool()>& condition) {
  if (ce::sched::clockKind() == ce::sched::ClockKind::virtualTime) {
    ce::sched::settle();
    return condition();
  }
  return waitUntil(condition, kRealClockGraceMs).held;
}

}  // namespace ce::cesim
