// A service thread's resume step, run in place of a hand-over on the host thread that gives
// the processor away (ce::sched::Resume).
#include <string>

#include "kernel/scheduler/internals.h"

namespace ce::sched {

using namespace detail;

namespace {

// The service thread whose resume step runs on this host thread, if one does, and whether
// the step has parked it.
thread_local Task* tResumed = nullptr;
thread_local bool tParked = false;

}  // namespace

namespace detail {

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

bool resumeInPlace(Task& t) {
  Task* const outer = tResumed;
  tResumed = &t;
  tParked = false;
  const CallbackScope asInItsOwnLoop;
  const bool parked = t.resumeStep();
  if (parked != tParked)
    refuseInStep(t,
                 parked ? "said it waits again without a park" : "parked it and said it did not");
  tResumed = outer;
  return parked;
}

Task* resumedHere() {
  return tResumed;
}

void noteParked() {
  tParked = true;
}

}  // namespace detail

}  // namespace ce::sched
