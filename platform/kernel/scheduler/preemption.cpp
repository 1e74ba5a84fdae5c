// Where the running thread gives the processor away: to a better ready thread, to a peer
// after its quantum, or by the seed's choice, which may also delay it for a while.
#include <windows.h>

#include <iterator>

#include "kernel/scheduler/internals.h"

namespace ce::sched {

using namespace detail;

namespace {

// Under the lock, the running thread: off the processor for a seeded while, as if other
// work took it, `pick` choosing how long. Within the device's own timing that is at most
// 20 ms: what its higher-priority work (the report thread, the USB stack, the window
// system's input, well under a millisecond an event) could hold a thread off in a burst;
// peers of its own priority are the preemption points' and the quantum's. Longer stalls
// only with longStalls, each kept for the failures it may explain.
void injectDelay(Core& c, Task& self, uint64_t pick, std::unique_lock<std::mutex>& lock) {
  static constexpr int64_t kHeldOffUs[] = {1'000,   5'000,     20'000,   100'000,
                                           300'000, 1'200'000, 2'500'000};
  constexpr size_t kWithinTheDevicesTiming = 3;
  const int64_t length =
      kHeldOffUs[pick % (c.settings.longStalls ? std::size(kHeldOffUs) : kWithinTheDevicesTiming)];
  const int64_t now = c.virtualNowUs.load(std::memory_order_relaxed);
  const bool stall = length > kHeldOffUs[kWithinTheDevicesTiming - 1];
  if (stall) c.stalls.push_back({self.threadId, self.name, now, length});
  self.label = WaitLabel{stall ? "a seeded stall" : "a seeded preemption"};
  self.state = TaskState::blocked;
  self.seedDelayed = true;
  ++c.seedDelays;
  insertTimed(c, self, now + length);
  switchTo(runNext(c, false), self, lock);
  self.seedDelayed = false;
  --c.seedDelays;
}

}  // namespace

namespace detail {

void prioritiesChanged() {
  Core& c = core();
  if (!c.virtualTime) return;
  std::lock_guard lock(c.lock);
  noteWhenToLook(c);
}

// Under the lock, the running thread: gives the processor to a ready thread that should
// have it now (a higher priority, or the same one once its quantum is over, or a seeded
// choice), and waits to be given the processor again.
void preemptIfDue(Core& c, Task& self, std::unique_lock<std::mutex>& lock) {
  wakeDue(c);
  Task* best = bestReady(c);
  bool give = false;
  // A settling thread whose limit has passed competes as any other, so a thread that
  // polls without ever waiting cannot hold it off.
  if (best && !stillSettling(c, *best)) {
    const int mine = self.effectivePriority();
    const int theirs = best->effectivePriority();
    const int64_t now = c.virtualNowUs.load(std::memory_order_relaxed);
    give = theirs < mine || (theirs == mine && now - c.sliceStart >= kQuantumUs);
  }
  if (c.settings.seed) {
    // Priority change points: now and then the thread loses the processor here, to
    // another ready thread or, as if other work took it, for a while. Nothing is above the
    // time-critical priority but the hardware, which is never held up.
    const uint64_t r = draw(c);
    const int priority = self.effectivePriority();
    if (best && r % 61 == 0) {
      give = true;
    } else if (priority > THREAD_PRIORITY_TIME_CRITICAL && r % 2039 == 1) {
      injectDelay(c, self, r >> 16, lock);
      return;
    }
  }
  if (!give) return;
  makeReady(c, self);
  switchTo(runNext(c, false), self, lock);
}

}  // namespace detail

}  // namespace ce::sched
