// The one blocking primitive on both clocks, and device time itself.
#include <ce/clock.h>

#include "kernel/scheduler/internals.h"
#include "kernel/scheduler/real_clock.h"
#include "kernel/threads.h"

namespace ce::sched {

using namespace detail;

namespace {

// Real clock: the worst lateness of a timed wake-up, in device microseconds.
std::atomic<int64_t> gWorstLagUs{0};

void noteLag(int64_t lateUs) {
  int64_t seen = gWorstLagUs.load(std::memory_order_relaxed);
  while (lateUs > seen && !gWorstLagUs.compare_exchange_weak(seen, lateUs)) {
  }
}

}  // namespace

int64_t Condition::deadlineAfterMs(uint32_t deviceMs) {
  if (deviceMs == kForeverMs) return kForever;
  return nowUs() + int64_t{deviceMs} * 1000;
}

bool Condition::wait(std::unique_lock<std::mutex>& lock, int64_t deadlineUs, WaitLabel label,
                     bool relockWhenNotified) {
  Core& c = core();
  if (!c.virtualTime) {
    RealWaitScope counted;
    if (deadlineUs == kForever) {
      real_.wait(lock);
      return true;
    }
    const int64_t left = deadlineUs - nowUs();
    if (left <= 0) return false;
    real_.wait_for(lock, ce::clock::hostSlice(static_cast<double>(left) / 1000));
    const int64_t late = nowUs() - deadlineUs;
    if (late < 0) return true;
    noteLag(late);
    return false;
  }
  if (Task* resumed = resumedHere())
    refuseInStep(*resumed, "waited, which only its own host thread can");
  if (deadlineUs <= nowUs()) return false;
  if (!tHostThread.task && !ce::kernel::currentThreadIfAny()) {
    // A host thread's first wait makes it a device thread, which may wait for the processor:
    // not while holding the caller's lock, which the thread running now may need.
    lock.unlock();
    self();
    lock.lock();
    return true;
  }
  Task& t = self();
  std::unique_lock coreLock(c.lock);
  Task::append(*this, t);
  t.label = label;
  t.timedOut = false;
  if (deadlineUs != kForever) insertTimed(c, t, deadlineUs);
  t.state = TaskState::blocked;
  t.parkedIn = this;
  lock.unlock();
  switchTo(runNext(c, true), t, coreLock);
  const bool notified = !t.timedOut;
  if (!notified || relockWhenNotified) lock.lock();
  return notified;
}

bool Condition::park(std::unique_lock<std::mutex>& lock, int64_t deadlineUs, WaitLabel label) {
  Core& c = core();
  Task* const resumed = resumedHere();
  if (!resumed || resumed->resumeOn != this || !lock.owns_lock())
    stop("Condition::park outside the resume step of a thread waiting on it");
  if (deadlineUs <= nowUs()) return false;
  Task& t = *resumed;
  std::lock_guard coreLock(c.lock);
  Task::append(*this, t);
  t.label = label;
  t.timedOut = false;
  if (deadlineUs != kForever) insertTimed(c, t, deadlineUs);
  t.state = TaskState::blocked;
  t.parkedIn = this;
  tHostThread.parked = true;
  return true;
}

void Condition::notifyOne() {
  notify(false);
}

void Condition::notifyAll() {
  notify(true);
}

void Condition::notify(bool all) {
  Core& c = core();
  if (!c.virtualTime) {
    all ? real_.notify_all() : real_.notify_one();
    return;
  }
  if (!Task::front(*this)) return;  // see first_
  std::unique_lock lock(c.lock);
  bool woke = false;
  while (Task* t = Task::front(*this)) {
    Task::unlink(*this, *t);
    removeTimed(c, *t);
    makeReady(c, *t);
    woke = true;
    if (!all) break;
  }
  // A host thread of no device woke them while the processor was idle.
  if (woke && !c.running) wake(runNext(c, false), lock);
}

bool Condition::waitUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineUs, WaitLabel label) {
  return wait(lock, deadlineUs, label, true);
}

bool Condition::waitUntilOrLeaveUnlocked(std::unique_lock<std::mutex>& lock, int64_t deadlineUs,
                                         WaitLabel label) {
  return wait(lock, deadlineUs, label, false);
}

int64_t nowUs() {
  Core& c = core();
  if (c.virtualTime) return c.virtualNowUs.load(std::memory_order_relaxed);
  return static_cast<int64_t>(ce::clock::realNowMs() * 1000);
}

void sleep(uint32_t deviceMs) {
  std::mutex m;
  std::unique_lock lock(m);
  Condition never;
  never.waitFor(lock, deviceMs, WaitLabel{"Sleep"}, [] { return false; });
}

double worstLagMs() {
  return static_cast<double>(gWorstLagUs.load()) / 1000;
}

void resetLag() {
  gWorstLagUs = 0;
}

}  // namespace ce::sched
