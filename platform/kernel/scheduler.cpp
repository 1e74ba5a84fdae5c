// The scheduler's operations on both clocks: thread life, platform calls, blocking and
// the waits of the scenario runner. The virtual processor's steps are scheduler_core.cpp.
#include <ce/clock.h>

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "kernel/real_clock.h"
#include "kernel/scheduler_core.h"
#include "kernel/threads.h"

namespace ce::sched {

using namespace detail;

namespace {

thread_local int tCallDepth = 0;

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

// Without configure() (a test program), CE_TEST_CLOCK=real and CE_TEST_SCHEDULE_SEED=N
// choose; a sanitizer run looking for races takes the real clock this way.
void settingsFromEnvironment(Core& c) {
  const char* clock = std::getenv("CE_TEST_CLOCK");
  const char* seed = std::getenv("CE_TEST_SCHEDULE_SEED");
  if (clock && std::string_view(clock) == "real") c.virtualTime = false;
  if (seed && c.virtualTime) c.settings.seed = std::strtoull(seed, nullptr, 10);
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

// Under the lock, the running thread: gives the processor to a ready thread that should
// have it now (a higher priority, or the same one once its quantum is over, or a seeded
// choice), and waits for its turn again.
void preemptIfDue(Core& c, Task& self, std::unique_lock<std::mutex>& lock) {
  wakeDue(c);
  Task* best = bestReady(c);
  bool give = false;
  if (best && !best->idleOnly) {
    const int mine = self.priority.load(std::memory_order_relaxed);
    const int theirs = best->priority.load(std::memory_order_relaxed);
    const int64_t now = c.virtualNowUs.load(std::memory_order_relaxed);
    give = theirs < mine || (theirs == mine && now - c.sliceStart >= kQuantumUs);
  }
  if (c.settings.seed) {
    // Priority change points: now and then the thread loses the processor here, to
    // another ready thread or, as if higher-priority work took it, for a while. Nothing
    // is above the time-critical priority but the hardware, which is never held up.
    const uint64_t r = draw(c);
    const int priority = self.priority.load(std::memory_order_relaxed);
    if (best && r % 61 == 0) {
      give = true;
    } else if (priority > THREAD_PRIORITY_TIME_CRITICAL && r % 2039 == 1) {
      static constexpr int64_t kStallsUs[] = {1'000, 20'000, 300'000};
      const int64_t now = c.virtualNowUs.load(std::memory_order_relaxed);
      self.label = WaitLabel{"a seeded stall"};
      self.state = TaskState::blocked;
      insertTimed(c, self, now + kStallsUs[(r >> 16) % std::size(kStallsUs)]);
      switchTo(runNext(c, false), self, lock);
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

}  // namespace

namespace detail {

void adopt(Task& task) {
  Core& c = core();
  std::unique_lock lock(c.lock);
  freezeLocked(c);
  c.tasks.push_back(&task);
  if (!c.virtualTime) return;
  keepToTheProcessor(c);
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
  if (!c.virtualTime) return;
  keepToTheProcessor(c);
  task.turn.acquire();
}

void end(Task& task) {
  Core& c = core();
  std::unique_lock lock(c.lock);
  std::erase(c.tasks, &task);
  if (!c.virtualTime) return;
  if (task.state == TaskState::ready) unlinkReady(c, task);  // never began
  removeTimed(c, task);
  const bool wasRunning = c.running == &task;
  task.state = TaskState::done;
  if (wasRunning) wake(runNext(c, false), lock);
}

void call(const char* name) {
  Task& t = self();
  t.lastCall.store(name, std::memory_order_relaxed);
  t.calls.fetch_add(1, std::memory_order_relaxed);
  if (core().virtualTime) core().virtualNowUs.fetch_add(kCallChargeUs, std::memory_order_relaxed);
}

void switchPoint(const char* name) {
  // Only where a deliverable calls in: platform code calling its own entry points may
  // hold locks of its own.
  if (tCallDepth > 0) return;
  call(name);
  Core& c = core();
  if (!c.virtualTime) return;
  Task& t = self();
  std::unique_lock lock(c.lock);
  if (c.running == &t) preemptIfDue(c, t, lock);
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

void leafCall(const char* name) {
  if (tCallDepth > 0) return;
  if (ce::kernel::Thread* thread = ce::kernel::currentThreadIfAny()) {
    Task& t = thread->task;
    t.lastCall.store(name, std::memory_order_relaxed);
    t.calls.fetch_add(1, std::memory_order_relaxed);
    if (core().virtualTime) core().virtualNowUs.fetch_add(kCallChargeUs, std::memory_order_relaxed);
  }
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
  lock.unlock();
  switchTo(runNext(c, true), t, coreLock);
  const bool notified = !t.timedOut;
  lock.lock();
  return notified;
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
  if (!c.virtualTime) return;
  Task& t = self();
  std::unique_lock lock(c.lock);
  t.idleOnly = true;
  t.idleSince = c.virtualNowUs.load(std::memory_order_relaxed);
  makeReady(c, t);
  switchTo(runNext(c, false), t, lock);
  t.idleOnly = false;
}

std::string stuckReport() {
  Core& c = core();
  if (!c.virtualTime) return {};
  Task& me = self();
  std::lock_guard lock(c.lock);
  for (Task* t : c.tasks) {
    if (t == &me) continue;
    if (t->state != TaskState::blocked) return {};
    if (t->inTimed && !t->housekeeping) return {};
  }
  return describeTasks(c);
}

Outside::Outside() {
  Core& c = core();
  if (!c.virtualTime) return;
  Task& t = self();
  std::unique_lock lock(c.lock);
  t.state = TaskState::outside;
  ++c.outside;
  wake(runNext(c, false), lock);
}

Outside::~Outside() {
  Core& c = core();
  if (!c.virtualTime) return;
  Task& t = self();
  std::unique_lock lock(c.lock);
  --c.outside;
  queueForTheProcessor(c, t, lock);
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
