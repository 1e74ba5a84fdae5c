// A device thread's life on the scheduler: adopted or created, begun, ended; and its own
// steps off the processor (yield, settle) and names.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>

#include "kernel/scheduler/internals.h"
#include "kernel/threads.h"

namespace ce::sched {

using namespace detail;

namespace {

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

}  // namespace

namespace detail {

void adopt(Task& task) {
  Core& c = core();
  tHostThread.task = &task;
  noteHostThread(task);
  std::unique_lock lock(c.lock);
  freezeSettings(c);
  c.tasks.push_back(&task);
  if (!c.virtualTime) return;
  pinToDeviceCpu(c);
  queueForTheProcessor(c, task, lock);
}

Task& self() {
  if (Task* mine = tHostThread.task) return *mine;
  return ce::kernel::currentThread().task;
}

void created(Task& task) {
  Core& c = core();
  std::lock_guard lock(c.lock);
  freezeSettings(c);
  c.tasks.push_back(&task);
  if (c.virtualTime) makeReady(c, task);
}

void begin(Task& task) {
  Core& c = core();
  tHostThread.task = &task;
  noteHostThread(task);
  if (!c.virtualTime) return;
  pinToDeviceCpu(c);
  task.wakeup.acquire();
}

void end(Task& task) {
  Core& c = core();
  // Also called by a creator whose thread never started.
  if (tHostThread.task == &task) tHostThread.task = nullptr;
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

}  // namespace detail

void enter(const std::string& name, int priority) {
  Task& t = self();
  Core& c = core();
  std::lock_guard lock(c.lock);
  t.name = name;
  t.priority = priority;
  noteWhenToLook(c);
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

void markHousekeeping() {
  Task& t = self();
  std::lock_guard lock(core().lock);
  t.housekeeping = true;
}

}  // namespace ce::sched
