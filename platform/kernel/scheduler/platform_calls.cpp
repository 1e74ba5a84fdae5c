// The platform-call markers (platform_call.h): each outermost call charges device time,
// records itself for the runaway watch and may lose the processor there.
#include "kernel/scheduler/internals.h"
#include "kernel/threads.h"

namespace ce::sched {

using namespace detail;

namespace {

thread_local int tCallDepth = 0;

// The record of a platform call for the runaway watch, and its device time.
void charge(Task& t, const char* name) {
  t.lastCall.store(name, std::memory_order_relaxed);
  t.calls.fetch_add(1, std::memory_order_relaxed);
  if (core().virtualTime) core().virtualNowUs.fetch_add(kCallChargeUs, std::memory_order_relaxed);
}

void switchPoint(const char* name) {
  // Only where a deliverable calls in: platform code calling its own entry points may
  // hold locks of its own.
  if (tCallDepth > 0) return;
  if (Task* resumed = resumedHere())
    refuseInStep(*resumed, std::string("called ") + name + ", which may lose the processor");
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
  Task* const resumed = resumedHere();
  ce::kernel::Thread* thread = resumed ? nullptr : ce::kernel::currentThreadIfAny();
  if (Task* running = resumed ? resumed : thread ? &thread->task : nullptr) charge(*running, name);
}

}  // namespace detail

}  // namespace ce::sched
