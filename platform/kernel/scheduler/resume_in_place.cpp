// A service thread's resume step, run in place of a hand-over on the host thread that gives
// the processor away (ce::sched::Resume).
#include <string>

#include "kernel/scheduler/internals.h"

namespace ce::sched {

using namespace detail;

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
  HostThread& here = tHostThread;
  Task* const outer = here.resumed;
  here.resumed = &t;
  here.parked = false;
  const CallbackScope asInItsOwnLoop;
  const bool parked = t.resumeStep();
  if (parked != here.parked)
    refuseInStep(t,
                 parked ? "said it waits again without a park" : "parked it and said it did not");
  here.resumed = outer;
  return parked;
}

}  // namespace detail

}  // namespace ce::sched
