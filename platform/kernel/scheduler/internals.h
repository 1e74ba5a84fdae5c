// The scheduler's inside: its shared state and the steps every policy operation is made of.
// Only the scheduler's own files (kernel/scheduler/) include this.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/scheduler/platform_call.h"
#include "kernel/scheduler/task.h"

// Hidden, as platform_call.h says why (not Task, a part of the kernel's Thread).
#pragma GCC visibility push(hidden)
namespace ce::sched::detail {

// One platform call's worth of device time.
constexpr int64_t kCallChargeUs = 1;
// A thread keeps the processor from others of its priority for at most this long.
constexpr int64_t kQuantumUs = 100'000;
// settle() waits for the others' work at most this long.
constexpr int64_t kSettleLimitUs = 1'000'000;

// A long seeded stall, for the failures it may explain.
struct Stall {
  uint32_t threadId;
  std::string name;
  int64_t startUs;
  int64_t lengthUs;
};

struct Core {
  std::mutex lock;
  bool frozen = false;      // a device thread exists: the settings are fixed
  bool configured = false;  // by configure(), else from the test environment
  Settings settings;
  std::atomic<bool> virtualTime{true};  // fixed once frozen

  // Virtual clock, under the lock.
  Task* running = nullptr;
  Task* readyFirst = nullptr;
  Task* readyLast = nullptr;
  Task* timedFirst = nullptr;
  uint64_t readySeq = 0;
  uint64_t rng = 0;
  int64_t sliceStart = 0;     // when the running thread got the processor
  std::vector<Task*> tasks;   // every live device thread, in the order they came
  std::vector<Stall> stalls;  // the long seeded stalls so far
  int seedDelays = 0;         // threads off the processor by a seeded choice
  bool exiting = false;       // the process ends: nothing it leaves blocked is stuck
  bool idle = false;          // paced and idle: waits for host time, the lock released

  std::atomic<int64_t> virtualNowUs{0};
  // Under the lock, read without it: the device time from which a platform call of the
  // running thread may have to give the processor away, unseeded (noteWhenToLook).
  std::atomic<int64_t> lookFromUs{kForever};
  int processor = -1;  // the host processor every device thread runs on
  std::atomic<uint64_t> handOvers{0};
};

// Never destroyed: device threads still run while the process ends (the holder's destructor
// leaves the core be). Built at compile time, so it is there before any static constructor
// could want it, and reading it needs neither a call nor a guard of a function's static.
union CoreHolder {
  Core core;
  constexpr CoreHolder() : core() {}
  ~CoreHolder() {}
};
extern constinit CoreHolder gCoreHolder;

inline Core& core() {
  return gCoreHolder.core;
}

// Under the lock (settings.cpp): the first device thread fixes the settings, and on the
// virtual clock starts the runaway watch.
void freezeSettings(Core& c);
// Under the lock, the running thread (preemption.cpp): gives the processor to a ready
// thread that should have it now (a higher priority, or the same one once its quantum is
// over, or a seeded choice), and waits to be given the processor again.
void preemptIfDue(Core& c, Task& self, std::unique_lock<std::mutex>& lock);

// Under the lock.
void makeReady(Core& c, Task& t);
void unlinkReady(Core& c, Task& t);
void insertTimed(Core& c, Task& t, int64_t deadline);
void removeTimed(Core& c, Task& t);
// Wakes every thread whose deadline has come.
void wakeDue(Core& c);
// After every change of the ready list, the timed waits, the running thread or a priority:
// sets lookFromUs to the first deadline, or sooner to when a ready thread could take the
// processor by preemptIfDue's rule.
void noteWhenToLook(Core& c);
// A thread in settle() that still lets the others work: it runs only when nobody else can,
// nor could but for a seeded delay.
bool stillSettling(const Core& c, const Task& t);
// The ready thread that should run now, or null; does not unlink it.
Task* bestReady(Core& c);
// Under the lock: chooses the next thread (advancing device time when nothing is ready) and
// gives it the processor; with `mayDeadlock`, nothing that could ever run again stops the
// device. Returns the thread, null when none can run now.
Task* runNext(Core& c, bool mayDeadlock);
// With the lock released by `lock`: wakes the chosen thread when it is another one, then
// waits until `self` has the processor again. A chosen thread that can resume in place
// runs its step here instead, and the choice goes on as its wait would go on.
void switchTo(Task* next, Task& self, std::unique_lock<std::mutex>& lock);
// Under the lock: whether the chosen thread `t` waits where its resume step goes on from.
bool resumesInPlace(const Task& t);
// Without the lock: runs the resume step of `t`, which has the processor, as `t`; true when
// the step parked `t` in its wait again.
bool resumeInPlace(Task& t);
// What the scheduler keeps per host thread, in one trivial object. Initial-exec, as the
// kernel's record of the calling thread: the platform library is loaded with the program,
// never opened later, so a read is one load from the thread's block, with no call into the
// dynamic loader.
struct HostThread {
  int callDepth = 0;        // of the platform calls on its stack (CallScope)
  Task* resumed = nullptr;  // whose resume step runs on it, null when none does
  bool parked = false;      // that step parked its thread
  // Its own device thread's, from begin() or adopt() until end(): the kernel's record of
  // the current thread, without the kernel's thread-locals (null: ask the kernel).
  Task* task = nullptr;
};
__attribute__((tls_model("initial-exec"))) inline constinit thread_local HostThread tHostThread;

inline Task* resumedHere() {
  return tHostThread.resumed;
}
// Stops the device: the resume step of `t` did `what`, which only its own host thread may.
[[noreturn]] void refuseInStep(const Task& t, const std::string& what);
// With the lock released by `lock`: wakes the chosen thread; the caller does not wait.
void wake(Task* next, std::unique_lock<std::mutex>& lock);
// Virtual clock: the calling host thread runs on the device's one host processor from now
// on. One thread runs at a time anyway, and a hand-over within one host processor costs a
// fraction of one between two.
void pinToDeviceCpu(Core& c);
// Next of the seeded generator.
uint64_t draw(Core& c);

// "thread 7 \"Norvik.exe\"", for the reports.
std::string threadName(const Task& t);
// What each device thread waits on, one line each.
std::string describeTasks(Core& c);
// Whether a blocked thread waits to enter a critical section another thread holds.
bool someThreadWaitsForAHeldSection(const Core& c);
// Stops the device: the reason goes to the stop handler.
[[noreturn]] void stop(const std::string& why);

// Input queues (input_queues.cpp), under the lock with nothing ready and `next` the next
// deadline (kForever: none): delivers the input due first (its thread ready, device time at
// its delivery) and returns true; paced, waits meanwhile for host time to reach the device's, with
// the lock released (idle set), and returns true as well when a host thread made a device thread
// ready meanwhile. False: go on to `next`.
bool deliverInput(Core& c, int64_t next);
// Under the lock, with idle set: a thread was made ready, the idle wait ends.
void wakeTheIdleWait();
// Under the lock: `t` waits on an input queue that is open or holds input to deliver.
bool inputMayArrive(const Task& t);

// Real clock (real_clock_settle.cpp): a platform wait counts itself for the length of the
// scope, and settle() returns once every other device thread is in one.
class RealWaitScope {
 public:
  RealWaitScope();
  ~RealWaitScope();
  RealWaitScope(const RealWaitScope&) = delete;
  RealWaitScope& operator=(const RealWaitScope&) = delete;
};
void settleOnTheRealClock(Core& c);

// The runaway watch: a host thread that stops the device when one thread has held the
// processor without a platform call for seconds of host time.
void startRunawayWatch();

}  // namespace ce::sched::detail
#pragma GCC visibility pop
