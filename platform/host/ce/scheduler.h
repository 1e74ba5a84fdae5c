// The scheduler's interface, for the emulator, the device models and the tests (the
// platform's own code marks its calls with kernel/scheduler/platform_call.h; the
// scheduler's inside is kernel/scheduler/internals.h).
//
// The device's one processor. Every thread of the device (program and driver threads, the
// platform's own service threads, the device model's timer and the scenario runner) is a
// device thread, and every blocking call of the platform blocks on a Condition.
//
// Virtual clock (the default): exactly one device thread runs at a time. It keeps the
// processor until it blocks or sleeps 0; the next is the ready thread of the highest
// priority, then the one that became ready first. When no thread is ready, device time
// jumps to the next deadline. Each platform call charges a small fixed amount of device
// time, so a polling loop sees time pass. A run is a function of its inputs.
//
// Real clock: device time is host time times the speed, and threads run freely.
#pragma once
#include <ce/schedule_settings.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ce::sched {

// Before the first device thread exists; false, with the reason, afterwards or for settings
// that do not fit together.
bool configure(const Settings& settings, std::string& error);
ClockKind clockKind();

// Device time in microseconds since the device started.
int64_t nowUs();

// Priorities: the platform's thread priorities (0 time critical to 7 idle), and above them
// the platform's own services and the hardware (device models and the person at it).
constexpr int kServicePriority = -1;
constexpr int kHardwarePriority = -2;

constexpr int64_t kForever = INT64_MAX;
constexpr uint32_t kForeverMs = 0xFFFFFFFF;  // a wait in ms with no limit (INFINITE)

// What a blocked thread waits on, for the report of a deadlock.
struct WaitLabel {
  const char* what;
  uintptr_t object = 0;  // a handle or address, 0 for none
};

namespace detail {
struct Task;
}

// The one blocking primitive: a condition variable whose waits run on device time.
class Condition {
 public:
  Condition() = default;
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;

  // Blocks until notified or until device time `deadlineUs` (kForever: no limit), with
  // `lock` released meanwhile; false when the time ran out. It may also return early (on
  // the real clock, or at the first wait of a host thread that was no device thread yet),
  // so callers test their condition again.
  bool waitUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineUs, WaitLabel label);
  // The same, but a notified wait on the virtual clock returns with `lock` released, for a
  // caller whose notifier leaves it what it needs: the notifier ran before it on the one
  // processor, so what it did under `lock` is seen. The caller tests lock.owns_lock().
  bool waitUntilOrLeaveUnlocked(std::unique_lock<std::mutex>& lock, int64_t deadlineUs,
                                WaitLabel label);
  bool waitFor(std::unique_lock<std::mutex>& lock, uint32_t deviceMs, WaitLabel label) {
    return waitUntil(lock, deadlineAfterMs(deviceMs), label);
  }
  // Until `done()` holds (true) or the time runs out (false).
  template <class Done>
  bool waitFor(std::unique_lock<std::mutex>& lock, uint32_t deviceMs, WaitLabel label, Done done) {
    const int64_t deadline = deadlineAfterMs(deviceMs);
    while (!done()) {
      if (!waitUntil(lock, deadline, label)) return done();
    }
    return true;
  }
  // Only from a service thread's resume step (Resume), with `lock` held: the thread waits
  // here as waitUntil would have it wait, and the step returns true at once. False, with no
  // wait, when `deadlineUs` has come already (waitUntil would return false).
  bool park(std::unique_lock<std::mutex>& lock, int64_t deadlineUs, WaitLabel label);

  // Call with the lock the waiters use held.
  void notifyOne();
  void notifyAll();

  // kForeverMs gives kForever.
  static int64_t deadlineAfterMs(uint32_t deviceMs);

  // The thread that holds what the waiters wait for (a critical section), 0 for none: the
  // reports name it. Set under the lock the waiters use, read by the reports without it.
  void setOwner(uint32_t threadId) { owner_.store(threadId, std::memory_order_relaxed); }
  uint32_t owner() const { return owner_.load(std::memory_order_relaxed); }

 private:
  friend struct detail::Task;
  bool wait(std::unique_lock<std::mutex>& lock, int64_t deadlineUs, WaitLabel label,
            bool relockWhenNotified);
  void notify(bool all);
  // Virtual clock: the waiting threads, in order, under the scheduler's lock. A thread joins
  // only in its own wait, holding the waiters' lock, so a notify (which holds that lock too)
  // may read an empty list without the scheduler's lock and skip it: nobody can join
  // meanwhile, and a thread taken off meanwhile (its time-out) only keeps it empty.
  std::atomic<detail::Task*> first_{nullptr};
  detail::Task* last_ = nullptr;
  std::condition_variable real_;
  std::atomic<uint32_t> owner_{0};
};

// The calling host thread becomes a device thread (the scenario runner, a test's own
// thread) and waits for the processor. Other host threads become one at their first
// platform call, at the normal priority.
void enter(const std::string& name, int priority);

// Blocks the calling device thread for `deviceMs` of device time.
void sleep(uint32_t deviceMs);

// Returns once no other device thread is ready to run (at most a second of device time of
// their work): on the virtual clock at this device time, nor held off the processor by the
// seed, on the real clock once every other device thread is blocked in a platform wait.
void settle();

// The long seeded stalls (longStalls) so far: "thread 7 \"Norvik.exe\" held off at
// 12.345 s for 2500 ms", joined by "; " (the latest ten, and how many more); empty when
// there were none.
std::string stallsSoFar();

// Virtual clock: whether every other device thread is blocked with nothing due (no time-out
// or timer but the shell's clock, no input to be delivered from an input queue, ce/input_queue.h),
// so that nothing changes any more without input; and if so, whether that is a deadlock, some of
// them waiting on one another (to enter a critical section that another of them holds, or
// that a thread which ended held), and each thread and what it waits on. Not stuck on the
// real clock.
struct Stuck {
  bool stuck = false;
  bool deadlock = false;
  std::string threads;
};
Stuck stuckReport();

// Virtual clock: how many times so far the processor passed from one host thread to
// another (a futex wake of the thread given it). A service thread resumed in place
// (Resume) costs none.
uint64_t handOvers();

// Real clock: the worst lateness, in device ms, of a timed wait's wake-up since the last
// resetLag: how far the host fell behind device time. 0 on the virtual clock.
double worstLagMs();
void resetLag();

// The calling thread's timed waits are housekeeping (the shell's clock): they do not count
// as something due in stuckReport.
void markHousekeeping();

// Called, from any thread, when the device cannot go on (a thread that never gives the
// processor back, or a deadlock), with the reason; it must not return. By default the reason
// goes to standard error and the process ends with status 3.
constexpr int kStoppedStatus = 3;
void onStop(std::function<void(const std::string& why)> handler);

// How a service thread whose body loops around one wait on `loop` goes on from that wait.
// On the virtual clock, when the thread is given the processor while it waits there, `step`
// runs in place of a hand-over, on the host thread that gives the processor away, as the
// thread: it does what the body would do up to its next wait on `loop`, ends that wait with
// loop.park() and returns true; or it returns false where the body would test the loop's
// condition again, and the thread's own host thread goes on from there. It makes no
// platform call and never blocks, so that the device cannot tell the two apart.
struct Resume {
  Condition* loop = nullptr;
  std::function<bool()> step;
};

// A device thread for the platform's and the device models' own work: not a handle of the
// device and not counted among its threads.
class ServiceThread {
 public:
  ServiceThread(std::string name, int priority, std::function<void()> body);
  ServiceThread(std::string name, int priority, std::function<void()> body, Resume resume);
  ~ServiceThread();  // joins
  ServiceThread(const ServiceThread&) = delete;
  ServiceThread& operator=(const ServiceThread&) = delete;
  // Blocks until the body has returned, from a device thread other than its own; false
  // when `deviceMs` of device time passed first.
  bool join(uint32_t deviceMs = kForeverMs);
  bool isCurrent() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ce::sched
