// Platform threads. A host thread cannot be killed safely, so TerminateThread marks the
// thread, signals its handle with the exit code at once and wakes any platform wait it is
// blocked in (the window system's message waits too); the thread itself ends (by unwinding
// its host stack) the next time it is in Sleep or a wait. A thread terminated while it runs
// a stream driver's entry point (DeviceIoControl and the like) ends as the call returns,
// as on the device, where the driver runs in the device manager: the driver's own waits and
// locks run their course first. Host threads the platform did not start (the emulator's,
// the tests') get a thread record on first use; they cannot be terminated from another
// thread. Every thread record is also the scheduler's task of that thread.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kernel/scheduler/task.h"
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
  DWORD terminationCode = 0;
  int driverCalls = 0;   // entry points of stream drivers it is in; changed by itself only
  std::thread::id host;  // its host thread, once it runs
  DWORD suspendCount = 0;
  // What wakes its kernel wait (waits.h), also to look at its state again (termination). Its
  // own, not the wait's: a thread is in one wait at a time, and every notify comes under
  // kernelLock while the wait is on, so none is left for the next wait; and a wait then
  // builds and tears down no condition variable of the host.
  ce::sched::Condition waitWake;
  // Priority inheritance (kernel/priority_inheritance.h).
  Section* waitsToEnter = nullptr;      // the critical section it waits for
  Thread* nextSectionWaiter = nullptr;  // in the waiters of waitsToEnter
  Section* firstOwned = nullptr;        // the sections it holds
  ce::sched::Condition resumed;

  // Under kernelLock: record the exit code (unless one was recorded) and signal the handle.
  void finish(DWORD code);
  // Terminated, and in no driver's entry point: it ends at its next wait. Under kernelLock,
  // or on the thread itself.
  bool mustEnd() const { return terminated && driverCalls == 0; }
};

Thread& currentThread();
// Null for a host thread that has not called the platform yet, or no longer can (its
// thread-local objects are gone, as at the end of the process).
Thread* currentThreadIfAny();
bool threadEnded();
// GetCurrentThread's pseudo handle, which is the calling thread.
bool isCurrentThreadHandle(HANDLE handle);
// The thread behind a handle, the pseudo handle included.
std::shared_ptr<Thread> findThread(HANDLE handle);

struct ThreadStart {
  std::function<DWORD()> body;
  std::shared_ptr<const ProgramIdentity> program;
  std::string name;  // for the scheduler's reports
  int priority = THREAD_PRIORITY_NORMAL;
  bool suspended = false;
  bool service = false;  // the platform's own: no handle, not counted among the threads
};

// Start a platform thread; its record (null on failure, with the last error set). A service
// thread may say how it resumes in place (ce::sched::Resume).
std::shared_ptr<Thread> startThread(ThreadStart start, ce::sched::Resume resume = {});
// A handle of the thread, for CreateThread.
HANDLE handleOf(const std::shared_ptr<Thread>& thread);

// Ends the calling platform thread when it has been terminated (and is in no driver's entry
// point). Call without kernelLock; `self` is the calling thread.
void endIfTerminated(Thread& self);
void endIfTerminated();

// Around a stream driver's entry point run on the calling thread for its program: a
// termination meanwhile takes effect as the call returns. Call without kernelLock.
void enterDriver();
void leaveDriver();

// Wakes a terminated thread blocked in a wait of another part of the platform (the window
// system's message waits), so that it sees the termination; registered once by that part,
// called without kernelLock.
using TerminationWaker = void (*)(std::thread::id host);
void addTerminationWaker(TerminationWaker waker);

}  // namespace ce::kernel
