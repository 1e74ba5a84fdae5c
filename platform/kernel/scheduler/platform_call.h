// The markers of a platform call, for every platform function: where it begins, and where
// the platform calls out to a deliverable. The scheduler charges device time and may switch
// threads there.
#pragma once

// Nothing outside the platform library calls the scheduler's inside, and no test stands in for
// it: hidden, the library's calls to it go straight there, not through its symbol table.
#pragma GCC visibility push(hidden)
namespace ce::sched::detail {

// For the length of a platform function. The outermost one (a call from a deliverable, or
// from a platform thread's own loop) charges device time, records the call for the runaway
// report, and is where the thread may lose the processor: to a higher-priority thread whose
// time has come, to one of its own priority after a quantum, or by a seeded choice. Calls
// the platform makes into itself, perhaps holding locks of its own, do none of that.
class CallScope {
 public:
  explicit CallScope(const char* name);
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  int* depth_;  // this host thread's depth of platform calls, read once per call
};

// Where the platform calls out to a deliverable (a window procedure, a stream entry
// point): the callee's platform calls count as calls from outside again.
class CallbackScope {
 public:
  CallbackScope();
  ~CallbackScope();
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;

 private:
  int* depth_;
  int saved_;
};

// A platform call that never blocks and that the platform also makes while holding locks
// of its own (SetLastError, GDI drawing): only the charge and the record of the call, and
// only for a thread that is a device thread already.
void leafCall(const char* name);

}  // namespace ce::sched::detail
#pragma GCC visibility pop

// At the entry of a platform function.
#define CE_PLATFORM_CALL(name) ::ce::sched::detail::CallScope ce_platform_call_(name)
#define CE_PLATFORM_LEAF(name) ::ce::sched::detail::leafCall(name)
