// The virtual processor: the ready list, the timed waits, the choice of the next thread and
// the hand-over of the processor.
#include "kernel/scheduler/internals.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace ce::sched::detail {

constinit CoreHolder gCoreHolder;

void makeReady(Core& c, Task& t) {
  t.state = TaskState::ready;
  t.readySeq = ++c.readySeq;
  t.readyNext = nullptr;
  t.readyPrev = c.readyLast;
  (c.readyLast ? c.readyLast->readyNext : c.readyFirst) = &t;
  c.readyLast = &t;
  noteWhenToLook(c);
  if (c.idle) wakeTheIdleWait();
}

namespace {

void unlinkReadyUnnoted(Core& c, Task& t) {
  (t.readyPrev ? t.readyPrev->readyNext : c.readyFirst) = t.readyNext;
  (t.readyNext ? t.readyNext->readyPrev : c.readyLast) = t.readyPrev;
  t.readyPrev = t.readyNext = nullptr;
}

}  // namespace

void unlinkReady(Core& c, Task& t) {
  unlinkReadyUnnoted(c, t);
  noteWhenToLook(c);
}

void insertTimed(Core& c, Task& t, int64_t deadline) {
  t.deadline = deadline;
  t.inTimed = true;
  // After every wait due no later, so waits due together end in the order they began.
  Task** at = &c.timedFirst;
  while (*at && (*at)->deadline <= deadline) at = &(*at)->timedNext;
  t.timedNext = *at;
  *at = &t;
  noteWhenToLook(c);
}

void removeTimed(Core& c, Task& t) {
  if (!t.inTimed) return;
  for (Task** at = &c.timedFirst; *at; at = &(*at)->timedNext) {
    if (*at == &t) {
      *at = t.timedNext;
      break;
    }
  }
  t.inTimed = false;
  t.timedNext = nullptr;
  noteWhenToLook(c);
}

void wakeDue(Core& c) {
  const int64_t now = c.virtualNowUs.load(std::memory_order_relaxed);
  while (c.timedFirst && c.timedFirst->deadline <= now) {
    Task& t = *c.timedFirst;
    c.timedFirst = t.timedNext;
    t.timedNext = nullptr;
    t.inTimed = false;
    if (t.waitingOn) Task::unlink(*t.waitingOn, t);
    t.timedOut = true;
    makeReady(c, t);
  }
}

namespace {

// Unseeded, from when the ready thread `t` may take the processor from the running one
// (preemptIfDue): at once with a better priority, after the quantum with the same, never
// with a worse one (until a priority changes); a settling thread not before its limit.
int64_t whenItMayTakeOver(const Core& c, const Task& t) {
  if (!c.running) return INT64_MIN;
  const int theirs = t.effectivePriority();
  const int mine = c.running->effectivePriority();
  if (theirs > mine) return kForever;
  int64_t from = t.idleOnly ? t.idleSince + kSettleLimitUs : INT64_MIN;
  if (theirs == mine) from = std::max(from, c.sliceStart + kQuantumUs);
  return from;
}

}  // namespace

void noteWhenToLook(Core& c) {
  int64_t from = c.timedFirst ? c.timedFirst->deadline : kForever;
  for (const Task* t = c.readyFirst; t && from > INT64_MIN; t = t->readyNext)
    from = std::min(from, whenItMayTakeOver(c, *t));
  c.lookFromUs.store(from, std::memory_order_relaxed);
}

bool stillSettling(const Core& c, const Task& t) {
  return t.idleOnly &&
         c.virtualNowUs.load(std::memory_order_relaxed) - t.idleSince < kSettleLimitUs;
}

Task* bestReady(Core& c) {
  const bool seeded = c.settings.seed.has_value();
  Task* best = nullptr;
  Task* firstIdle = nullptr;
  int bestPriority = INT_MAX;
  uint64_t equals = 0;
  for (Task* t = c.readyFirst; t; t = t->readyNext) {
    if (stillSettling(c, *t)) {
      if (!firstIdle) firstIdle = t;
      continue;
    }
    const int priority = t->effectivePriority();
    if (priority < bestPriority) {
      best = t;
      bestPriority = priority;
      equals = 1;
    } else if (priority == bestPriority && seeded && draw(c) % ++equals == 0) {
      best = t;  // each of the equals is as likely
    }
  }
  // A thread the seed holds off is work still to do: the settling thread waits for it.
  if (!best && c.seedDelays > 0) return nullptr;
  return best ? best : firstIdle;
}

namespace {

Task* choose(Core& c, bool mayDeadlock) {
  for (;;) {
    wakeDue(c);
    if (Task* t = bestReady(c)) {
      // runNext notes when to look once the running thread is set, which it reads too.
      unlinkReadyUnnoted(c, *t);
      return t;
    }
    if (deliverInput(c, c.timedFirst ? c.timedFirst->deadline : kForever)) continue;
    if (c.timedFirst) {
      c.virtualNowUs.store(c.timedFirst->deadline, std::memory_order_relaxed);
      continue;
    }
    if (!mayDeadlock || c.exiting) return nullptr;
    stop(someThreadWaitsForAHeldSection(c)
             ? "deadlock: threads wait on one another, every device thread is blocked and "
               "nothing is due\n" +
                   describeTasks(c)
             : "the device is idle for good: every device thread is blocked, nothing is due and "
               "no thread is left to give it input\n" +
                   describeTasks(c));
  }
}

}  // namespace

Task* runNext(Core& c, bool mayDeadlock) {
  Task* next = choose(c, mayDeadlock);
  c.running = next;
  if (next) {
    next->state = TaskState::running;
    c.sliceStart = c.virtualNowUs.load(std::memory_order_relaxed);
  }
  noteWhenToLook(c);
  return next;
}

bool resumesInPlace(const Task& t) {
  return t.resumeStep && t.parkedIn && t.parkedIn == t.resumeOn;
}

namespace {

// Under the lock: `next`'s host thread is to run, and is woken once the lock is released.
void handOverTo(Core& c, Task& next) {
  next.parkedIn = nullptr;
  c.handOvers.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// The thread chosen sleeps on its own wakeup semaphore, so waking it costs the host one futex wake,
// and nobody waits for the lock the waker still holds. A service thread that would only
// run up to its next wait runs here, and costs no wake at all.
void switchTo(Task* next, Task& self, std::unique_lock<std::mutex>& lock) {
  Core& c = core();
  while (next && next != &self && resumesInPlace(*next)) {
    lock.unlock();
    const bool parked = resumeInPlace(*next);
    lock.lock();
    if (!parked) break;
    next = runNext(c, true);  // as its own wait would choose
  }
  if (next == &self)
    self.parkedIn = nullptr;  // it goes on on its own host thread
  else if (next)
    handOverTo(c, *next);
  lock.unlock();
  if (next == &self) return;
  if (next) next->wakeup.release();
  self.wakeup.acquire();
}

void wake(Task* next, std::unique_lock<std::mutex>& lock) {
  if (next) handOverTo(core(), *next);
  lock.unlock();
  if (next) next->wakeup.release();
}

void BinarySemaphore::release() {
  given_.store(1, std::memory_order_release);
  syscall(SYS_futex, &given_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// The turn is rarely given yet when the thread comes to wait: a plain load sees that without
// the locked exchange, which is only for taking it.
void BinarySemaphore::acquire() {
  for (;;) {
    if (given_.load(std::memory_order_relaxed) != 0 &&
        given_.exchange(0, std::memory_order_acquire) != 0)
      return;
    syscall(SYS_futex, &given_, FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
  }
}

void pinToDeviceCpu(Core& c) {
  if (c.processor < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(c.processor, &set);
  sched_setaffinity(0, sizeof(set), &set);
}

uint64_t draw(Core& c) {
  // splitmix64: small, fast, and the same sequence everywhere.
  uint64_t z = (c.rng += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void Task::append(Condition& c, Task& t) {
  t.waitPrev = c.last_;
  t.waitNext = nullptr;
  if (c.last_)
    c.last_->waitNext = &t;
  else
    c.first_.store(&t, std::memory_order_relaxed);
  c.last_ = &t;
  t.waitingOn = &c;
}

void Task::unlink(Condition& c, Task& t) {
  if (t.waitPrev)
    t.waitPrev->waitNext = t.waitNext;
  else
    c.first_.store(t.waitNext, std::memory_order_relaxed);
  (t.waitNext ? t.waitNext->waitPrev : c.last_) = t.waitPrev;
  t.waitPrev = t.waitNext = nullptr;
  t.waitingOn = nullptr;
}

}  // namespace ce::sched::detail
