// The platform-call markers (platform_call.h): each outermost call charges device time,
// records itself for the runaway watch and may lose the processor there.
#include "kernel/scheduler/internals.h"
#include "kernel/threads.h"

namespace ce::sched {

using namespace detail;

namespace {

// The record of a platform call for the runaway watch, and its device time. One writer at a
// time, so a load and a store, not a read-modify-write: a task's calls are charged only by
// the host thread running as it, and on the virtual clock device time moves only on the
// thread that has the processor (here, or choosing the next thread); a hand-over orders one
// writer after the last. The runaway watch only reads.
void charge(Task& t, const char* name) {
  t.lastCall.store(name, std::memory_order_relaxed);
  t.calls.store(t.calls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  Core& c = core();
  if (c.virtualTime) {
    const int64_t now = c.virtualNowUs.load(std::memory_order_relaxed);
    c.virtualNowUs.store(now + kCallChargeUs, std::memory_order_relaxed);
  }
}

// Only where a deliverable calls in (depth 0): platform code calling its own entry points
// may hold locks of its own.
void switchPoint(const HostThread& here, const char* name) {
  if (here.resumed)
    refuseInStep(*here.resumed, std::string("called ") + name + ", which may lose the processor");
  Task& t = self();
  charge(t, name);
  Core& c = core();
  if (!c.virtualTime) return;
  // Nothing ready and nothing due: without a seed to draw, nothing here could change.
  if (!c.settings.seed &&
      c.virtualNowUs.load(std::memory_order_relaxed) < c.lookFromUs.load(std::memory_order_relaxed))
    return;
  std::unique_lock lock(c.lock);
  if (c.running == &t) preemptIfDue(c, t, lock);
}

}  // namespace

namespace detail {

CallScope::CallScope(const char* name) {
  HostThread& here = tHostThread;
  // A thread with its task noted has not ended.
  if (here.callDepth == 0 && (here.task || !ce::kernel::threadEnded())) switchPoint(here, name);
  depth_ = &here.callDepth;
  ++*depth_;
}

CallScope::~CallScope() {
  --*depth_;
}

CallbackScope::CallbackScope() : depth_(&tHostThread.callDepth), saved_(*depth_) {
  *depth_ = 0;
}

CallbackScope::~CallbackScope() {
  *depth_ = saved_;
}

void leafCall(const char* name) {
  const HostThread& here = tHostThread;
  if (here.callDepth > 0) return;
  Task* running = here.resumed ? here.resumed : here.task;
  if (!running) {
    ce::kernel::Thread* thread = ce::kernel::currentThreadIfAny();
    running = thread ? &thread->task : nullptr;
  }
  if (running) charge(*running, name);
}

}  // namespace detail

}  // namespace ce::sched
