// The scheduler's side of a device thread, and what the kernel's threads call. Only the
// kernel's thread records and the scheduler's own files include this; the platform's calls
// mark themselves with kernel/scheduler/platform_call.h. The interface for the host side
// is <ce/scheduler.h>.
#pragma once
#include <ce/scheduler.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>

namespace ce::sched::detail {

constexpr int kNotRaised = INT_MAX;

enum class TaskState { created, ready, running, blocked, done };

// A binary semaphore whose wait sleeps in the host's kernel at once (a futex), without the
// spinning and yielding of the standard one, so a busy host cannot make each hand-over cost
// a time slice of every busy process beside it.
class BinarySemaphore {
 public:
  void release();
  void acquire();

 private:
  std::atomic<uint32_t> given_{0};
};

struct Task {
  std::string name;  // for the reports: the program or module, and the thread id
  uint32_t threadId = 0;
  std::atomic<int> priority{3};  // its own (THREAD_PRIORITY_NORMAL), as SetThreadPriority set it
  // The best priority of the threads waiting for critical sections it holds (kNotRaised:
  // none better than its own).
  std::atomic<int> inherited{kNotRaised};
  // What the scheduler runs it at.
  int effectivePriority() const {
    return std::min(priority.load(std::memory_order_relaxed),
                    inherited.load(std::memory_order_relaxed));
  }
  bool housekeeping = false;

  // Under the scheduler's lock.
  TaskState state = TaskState::created;
  Task* readyPrev = nullptr;
  Task* readyNext = nullptr;
  uint64_t readySeq = 0;
  Task* timedNext = nullptr;
  bool inTimed = false;
  int64_t deadline = kForever;
  Condition* waitingOn = nullptr;
  Task* waitPrev = nullptr;
  Task* waitNext = nullptr;
  bool timedOut = false;
  WaitLabel label{nullptr};
  bool seedDelayed = false;  // its timed wait is a seeded delay: due whatever the thread does
  bool idleOnly = false;
  int64_t idleSince = 0;
  BinarySemaphore wakeup;  // released when the thread is given the processor
  // A service thread's resume step and the wait it goes on from (Resume), fixed before the
  // thread starts; and under the lock, the Condition its host thread is parked in while it
  // is blocked (null: parked elsewhere, or not blocked).
  const Condition* resumeOn = nullptr;
  std::function<bool()> resumeStep;
  const Condition* parkedIn = nullptr;

  // Read by the runaway watch without the lock.
  std::atomic<const char*> lastCall{nullptr};
  std::atomic<uint64_t> calls{0};
  // Its host thread, once it is a device thread: the kernel's id and its processor-time clock.
  std::atomic<int> hostTid{0};
  std::atomic<int> cpuClock{0};

  // Condition's list of waiting tasks.
  static void append(Condition& c, Task& t);
  static void unlink(Condition& c, Task& t);
  static Task* front(const Condition& c) { return c.first_.load(std::memory_order_relaxed); }
};

// The calling thread's task, adopting a host thread the platform did not start.
Task& self();
// A host thread the platform did not start becomes a device thread at its first platform
// call; on the virtual clock it waits for the processor.
void adopt(Task& task);

// A platform thread: the creator makes it ready, the new host thread begins (waits for the
// processor) before its body and ends after everything else of it has run.
void created(Task& task);
void begin(Task& task);
void end(Task& task);

// Sleep(0).
void yield();

// After a thread's own priority or what it inherits changed: a thread it now outranks may
// take the processor at the next platform call.
void prioritiesChanged();

}  // namespace ce::sched::detail
