// Platform threads. A host thread cannot be killed safely, so TerminateThread marks the
// thread, signals its handle with the exit code at once and wakes any platform wait it is
// blocked in; the thread itself ends (by unwinding its host stack) the next time it is in
// Sleep or a wait. Host threads the platform did not start (the emulator's, the tests')
// get a thread record on first use; they cannot be terminated from another thread. Every
// thread record is also the scheduler's task of that thread.
#pragma once
#include <atomic>
#include <functional>
#include <string>

#include "kernel/scheduler_hooks.h"
#include "kernel/waits.h"

namespace ce::kernel {

struct Section;

// The program a thread belongs to; threads inherit it from their creator.
struct ProgramIdentity {
  HMODULE module = nullptr;
  std::u16string cePath;
  uint32_t id = 0;
};

class Thread : public Waitable {
 public:
  Thread(std::shared_ptr<const ProgramIdentity> program, bool platformThread);
  ~Thread() override;

  const DWORD id;
  const bool platformThread;
  const std::shared_ptr<const ProgramIdentity> program;
  ce::sched::detail::Task task;  // its priority is the thread's

  // Under kernelLock.
  DWORD exitCode = STILL_ACTIVE;
  std::atomic<bool> terminated{false};  // set under kernelLock, read also without it
  DWORD suspendCount = 0;
  Waiter* waiter = nullptr;
  ce::sched::Condition* blockedIn = nullptr;  // a critical section it waits for
  // Priority inheritance (kernel/priority_inheritance.h).
  Section* waitsToEnter = nullptr;
  Thread* nextSectionWaiter = nullptr;  // in the waiters of waitsToEnter
  Section* firstOwned = nullptr;        // the sections it holds
  ce::sched::Condition resumed;

  // Under kernelLock: record the exit code (unless one was recorded) and signal the handle.
  void finish(DWORD code);
};

Thread& currentThread();
// Null for a host thread that has not called the platform yet, or no longer can (its
// thread-local objects are gone, as at the end of the process).
Thread* currentThreadIfAny();
bool threadEnded();
// The thread behind a handle; GetCurrentThread's pseudo handle is the calling thread.
std::shared_ptr<Thread> findThread(HANDLE handle);

struct ThreadStart {
  std::function<DWORD()> body;
  std::shared_ptr<const ProgramIdentity> program;
  std::string name;  // for the scheduler's reports
  int priority = THREAD_PRIORITY_NORMAL;
  bool suspended = false;
  bool service = false;  // the platform's own: no handle, not counted among the threads
};

// Start a platform thread; its record (null on failure, with the last error set).
std::shared_ptr<Thread> startThread(ThreadStart start);
// A handle of the thread, for CreateThread.
HANDLE handleOf(const std::shared_ptr<Thread>& thread);

// Ends the calling platform thread when it has been terminated. Call without kernelLock.
void endIfTerminated();

}  // namespace ce::kernel
