// The scheduler's operations on both clocks: thread life, platform calls, blocking and
// the waits of the scenario runner. The virtual processor's steps are
// scheduler_internals.cpp.
#include <ce/clock.h>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "kernel/scheduler/real_clock.h"
#include "kernel/scheduler/internals.h"
#include "kernel/threads.h"

namespace ce::sched {

using namespace detail;

namespace {

thread_local int tCallDepth = 0;
// The service thread whose resume step runs on this host thread, if one does, and whether
// the step has parked it.
thread_local Task* tResumed = nullptr;
thread_local bool tParked = false;

std::mutex& stopLock() {
  static std::mutex& m = *new std::mutex;
  return m;
}

std::function<void(const std::string&)>& stopHandler() {
  static auto& h = *new std::function<void(const std::string&)>;
  return h;
}

// Real clock: the worst lateness of a timed wake-up, in device microseconds.
std::atomic<int64_t> gWorstLagUs{0};

void noteLag(int64_t lateUs) {
  int64_t seen = gWorstLagUs.load(std::memory_order_relaxed);
  while (lateUs > seen && !gWorstLagUs.compare_exchange_weak(seen, lateUs)) {
  }
}

// Without configure() (a test program), CE_TEST_CLOCK=real, CE_TEST_SCHEDULE_SEED=N and
// CE_TEST_SCHEDULE_STALLS=1 choose; a sanitizer run looking for races takes the real clock
// this way.
void settingsFromEnvironment(Core& c) {
  const char* clock = std::getenv("CE_TEST_CLOCK");
  const char* seed = std::getenv("CE_TEST_SCHEDULE_SEED");
  const char* stalls = std::getenv("CE_TEST_SCHEDULE_STALLS");
  if (clock && std::string_view(clock) == "real") c.virtualTime = false;
  if (seed && c.virtualTime) c.settings.seed = std::strtoull(seed, nullptr, 10);
  if (stalls && *stalls) {
    if (std::string_view(stalls) != "1" || !c.settings.seed) {
      std::fprintf(stderr,
                   "CE_TEST_SCHEDULE_STALLS is 1 or unset, and needs CE_TEST_SCHEDULE_SEED on the "
                   "virtual clock; found \"%s\"\n",
                   stalls);
      std::fflush(stderr);
      std::_Exit(2);
    }
    c.settings.longStalls = true;
  }
  c.settings.clock = c.virtualTime ? ClockKind::virtualTime : ClockKind::realTime;
  c.rng = c.settings.seed.value_or(0);
}

// The first device thread fixes the settings; on the virtual clock the runaway watch
// starts with it.
void freezeLocked(Core& c) {
  if (c.frozen) return;
  c.frozen = true;
  if (!c.configured) settingsFromEnvironment(c);
  if (!c.virtualTime) return;
  c.processor = sched_getcpu();
  startRunawayWatch();
}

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

// Under the lock, a thread that is ready: it waits for the processor, taking it itself when
// nobody has it.
void queueForTheProcessor(Core& c, Task& self, std::unique_lock<std::mutex>& lock) {
  makeReady(c, self);
  switchTo(c.running ? nullptr : runNext(c, false), self, lock);
}

// On the thread itself, before it can run as a device thread.
void noteHostThread(Task& task) {
  task.hostTid = static_cast<int>(gettid());
  clockid_t clock = 0;
  if (pthread_getcpuclockid(pthread_self(), &clock) == 0) task.cpuClock = static_cast<int>(clock);
}

// The record of a platform call for the runaway watch, and its device time.
void charge(Task& t, const char* name) {
  t.lastCall.store(name, std::memory_order_relaxed);
  t.calls.fetch_add(1, std::memory_order_relaxed);
  if (core().virtualTime) core().virtualNowUs.fetch_add(kCallChargeUs, std::memory_order_relaxed);
}

// A resume step must be indistinguishable from its thread's own run: a platform call or a
// wait could lose the processor in the middle of it, which only a thread with a host
// thread of its own can.
[[noreturn]] void refuseInStep(const Task& t, const std::string& what) {
  std::unique_lock lock(core().lock);
  const std::string why = "the resume step of thread " + std::to_string(t.threadId) + " \"" +
                          t.name + "\" " + what + "\n" + describeTasks(core());
  lock.unlock();
  stop(why);
}

void switchPoint(const char* name) {
  // Only where a deliverable calls in: platform code calling its own entry points may
  // hold locks of its own.
  if (tCallDepth > 0) return;
  if (tResumed)
    refuseInStep(*tResumed, std::string("called ") + name + ", which may lose the processor");
  charge(self(), name);
  Core& c = core();
  if (!c.virtualTime) return;
  // Nothing ready and nothing due: without a seed to draw, nothing here could change.
  if (!c.settings.seed &&
      c.virtualNowUs.load(std::memory_order_relaxed) < c.lookFromUs.load(std::memory_order_relaxed))
    return;
  Task& t = self();
  std::unique_lock lock(c.lock);
  if (c.running == &t) preemptIfDue(c, t, lock);
}

}  // namespace

namespace detail {

void adopt(Task& task) {
  Core& c = core();
  noteHostThread(task);
  std::unique_lock lock(c.lock);
  freezeLocked(c);
  c.tasks.push_back(&task);
  if (!c.virtualTime) return;
  pinToDeviceCpu(c);
  queueForTheProcessor(c, task, lock);
}

Task& self() {
  return ce::kernel::currentThread().task;
}

void created(Task& task) {
  Core& c = core();
  std::lock_guard lock(c.lock);
  freezeLocked(c);
  c.tasks.push_back(&task);
  if (c.virtualTime) makeReady(c, task);
}

void begin(Task& task) {
  Core& c = core();
  noteHostThread(task);
  if (!c.virtualTime) return;
  pinToDeviceCpu(c);
  task.wakeup.acquire();
}

void end(Task& task) {
  Core& c = core();
  std::unique_lock lock(c.lock);
  // The main thread's records go only as the process ends.
  if (task.hostTid.load() == getpid()) c.exiting = true;
  std::erase(c.tasks, &task);
  if (!c.virtualTime) return;
  if (task.state == TaskState::ready) unlinkReady(c, task);  // never began
  removeTimed(c, task);
  const bool wasRunning = c.running == &task;
  task.state = TaskState::done;
  if (wasRunning) wake(runNext(c, false), lock);
}

void yield() {
  Core& c = core();
  if (!c.virtualTime) {
    std::this_thread::yield();
    return;
  }
  Task& t = self();
  std::unique_lock lock(c.lock);
  makeReady(c, t);
  switchTo(runNext(c, false), t, lock);
}

CallScope::CallScope(const char* name) {
  if (tCallDepth == 0 && !ce::kernel::threadEnded()) switchPoint(name);
  ++tCallDepth;
}

CallScope::~CallScope() {
  --tCallDepth;
}

CallbackScope::CallbackScope() : saved_(tCallDepth) {
  tCallDepth = 0;
}

CallbackScope::~CallbackScope() {
  tCallDepth = saved_;
}

bool resumeInPlace(Task& t) {
  Task* const outer = tResumed;
  const int depth = tCallDepth;
  tResumed = &t;
  tParked = false;
  tCallDepth = 0;  // as in the thread's own loop
  const bool parked = t.resumeStep();
  if (parked != tParked)
    refuseInStep(t,
                 parked ? "said it waits again without a park" : "parked it and said it did not");
  tResumed = outer;
  tCallDepth = depth;
  return parked;
}

void leafCall(const char* name) {
  if (tCallDepth > 0) return;
  ce::kernel::Thread* thread = tResumed ? nullptr : ce::kernel::currentThreadIfAny();
  if (Task* running = tResumed ? tResumed : thread ? &thread->task : nullptr)
    charge(*running, name);
}

[[noreturn]] void stop(const std::string& why) {
  std::lock_guard once(stopLock());
  if (auto& handler = stopHandler()) handler(why);
  std::fprintf(stderr, "%s\n", why.c_str());
  std::fflush(stderr);
  std::_Exit(kStoppedStatus);
}

}  // namespace detail

bool configure(const Settings& settings, std::string& error) {
  Core& c = core();
  std::lock_guard lock(c.lock);
  if (c.frozen) {
    error = "the clock is chosen before the device starts";
    return false;
  }
  const bool virtualTime = settings.clock == ClockKind::virtualTime;
  if (virtualTime && settings.speed != 1) {
    error =
        "--speed needs the real clock (--clock real): on the virtual clock device time "
        "does not follow host time";
    return false;
  }
  if (!virtualTime && settings.seed) {
    error = "--schedule-seed needs the virtual clock: on the real clock the host schedules";
    return false;
  }
  if (settings.longStalls && !settings.seed) {
    error = "--schedule-stalls needs --schedule-seed: the seed chooses the stalls";
    return false;
  }
  if (!virtualTime &&
      !(settings.speed >= ce::clock::kMinSpeed && settings.speed <= ce::clock::kMaxSpeed)) {
    error = "the real clock's speed must be between " + std::to_string(ce::clock::kMinSpeed) +
            " and " + std::to_string(ce::clock::kMaxSpeed);
    return false;
  }
  c.settings = settings;
  c.configured = true;
  c.virtualTime = virtualTime;
  c.rng = settings.seed.value_or(0);
  if (!virtualTime) ce::clock::setSpeed(settings.speed);
  return true;
}

ClockKind clockKind() {
  return core().virtualTime ? ClockKind::virtualTime : ClockKind::realTime;
}

int64_t Condition::deadlineAfterMs(uint32_t deviceMs) {
  if (deviceMs == kForeverMs) return kForever;
  return nowUs() + int64_t{deviceMs} * 1000;
}

bool Condition::waitUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineUs, WaitLabel label) {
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
  if (tResumed) refuseInStep(*tResumed, "waited, which only its own host thread can");
  if (deadlineUs <= nowUs()) return false;
  if (!ce::kernel::currentThreadIfAny()) {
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
  lock.lock();
  return notified;
}

bool Condition::park(std::unique_lock<std::mutex>& lock, int64_t deadlineUs, WaitLabel label) {
  Core& c = core();
  Task* const resumed = tResumed;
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
  tParked = true;
  return true;
}

void Condition::notifyOne() {
  Core& c = core();
  if (!c.virtualTime) {
    real_.notify_one();
    return;
  }
  std::unique_lock lock(c.lock);
  if (Task* t = Task::front(*this)) {
    Task::unlink(*this, *t);
    removeTimed(c, *t);
    makeReady(c, *t);
    // A host thread of no device woke it while the processor was idle.
    if (!c.running) wake(runNext(c, false), lock);
  }
}

void Condition::notifyAll() {
  Core& c = core();
  if (!c.virtualTime) {
    real_.notify_all();
    return;
  }
  std::unique_lock lock(c.lock);
  bool woke = false;
  while (Task* t = Task::front(*this)) {
    Task::unlink(*this, *t);
    removeTimed(c, *t);
    makeReady(c, *t);
    woke = true;
  }
  if (woke && !c.running) wake(runNext(c, false), lock);
}

int64_t nowUs() {
  Core& c = core();
  if (c.virtualTime) return c.virtualNowUs.load(std::memory_order_relaxed);
  return static_cast<int64_t>(ce::clock::realNowMs() * 1000);
}

void enter(const std::string& name, int priority) {
  Task& t = self();
  Core& c = core();
  std::lock_guard lock(c.lock);
  t.name = name;
  t.priority = priority;
}

void sleep(uint32_t deviceMs) {
  std::mutex m;
  std::unique_lock lock(m);
  Condition never;
  never.waitFor(lock, deviceMs, WaitLabel{"Sleep"}, [] { return false; });
}

void settle() {
  Core& c = core();
  if (!c.virtualTime) return settleOnTheRealClock(c);
  Task& t = self();
  std::unique_lock lock(c.lock);
  t.idleOnly = true;
  t.idleSince = c.virtualNowUs.load(std::memory_order_relaxed);
  makeReady(c, t);
  switchTo(runNext(c, false), t, lock);
  t.idleOnly = false;
}

Stuck stuckReport() {
  Core& c = core();
  if (!c.virtualTime) return {};
  Task& me = self();
  std::lock_guard lock(c.lock);
  for (Task* t : c.tasks) {
    if (t == &me) continue;
    if (t->state != TaskState::blocked) return {};
    if ((t->inTimed && (!t->housekeeping || t->seedDelayed)) || inputMayArrive(*t)) return {};
  }
  return {true, someThreadWaitsForAHeldSection(c), describeTasks(c)};
}

std::string stallsSoFar() {
  constexpr size_t kNamed = 10;
  Core& c = core();
  std::lock_guard lock(c.lock);
  const std::vector<Stall>& met = c.stalls;
  std::string text;
  const size_t first = met.size() > kNamed ? met.size() - kNamed : 0;
  for (size_t i = first; i < met.size(); ++i) {
    char at[32];
    std::snprintf(at, sizeof(at), "%.3f", static_cast<double>(met[i].startUs) / 1e6);
    text += std::string(text.empty() ? "" : "; ") + "thread " + std::to_string(met[i].threadId) +
            " \"" + met[i].name + "\" held off at " + at + " s for " +
            std::to_string(met[i].lengthUs / 1000) + " ms";
  }
  if (first > 0) text += " (and " + std::to_string(first) + " before)";
  return text;
}

uint64_t handOvers() {
  return core().handOvers.load(std::memory_order_relaxed);
}

double worstLagMs() {
  return static_cast<double>(gWorstLagUs.load()) / 1000;
}

void resetLag() {
  gWorstLagUs = 0;
}

void markHousekeeping() {
  Task& t = self();
  std::lock_guard lock(core().lock);
  t.housekeeping = true;
}

void onStop(std::function<void(const std::string& why)> handler) {
  std::lock_guard once(stopLock());
  stopHandler() = std::move(handler);
}

}  // namespace ce::sched
