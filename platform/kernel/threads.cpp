#include "kernel/threads.h"

#include <ce/live_counts.h>
#include <dlfcn.h>
#include <pthread.h>

#include <memory>

#include "kernel/priority_inheritance.h"
#include "kernel/scheduler/platform_call.h"
#include "kernel/wide_text.h"

namespace ce::kernel {
namespace {

std::atomic<DWORD> nextThreadId{1};
thread_local std::shared_ptr<Thread> current;  // the owner, touched when it is set

const HANDLE kCurrentThreadPseudo = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

// The thread's last act, after every other thread-local object of it has gone (they may
// still use the platform): it gives the processor up for good.
struct EndOfThread {
  std::shared_ptr<Thread> thread;
  ~EndOfThread();
};
thread_local EndOfThread tEnd;
// What every platform call reads, in one trivial object, still there when the thread's
// objects are gone: the main thread's static objects (a module's globals) may call the
// platform after that. Initial-exec: the platform library is loaded with the program, never
// opened later, so its thread-local block is the program's and a read needs no call into
// the dynamic loader.
struct ThisThread {
  Thread* record = nullptr;  // what `current` holds; kept alive by tEnd until `ended`
  bool ended = false;
};
__attribute__((tls_model("initial-exec"))) thread_local ThisThread tThis;

EndOfThread::~EndOfThread() {
  if (thread) {
    {
      std::lock_guard lock(kernelLock());
      inheritance::ended(*thread);
    }
    ce::sched::detail::end(thread->task);
  }
  tThis.ended = true;
}

// A host thread the platform did not start gets its record on its first call. Apart from
// currentThread, which every call runs, to keep that short.
[[gnu::noinline]] void adoptThisHostThread() {
  current = std::make_shared<Thread>(nullptr, false);
  current->task.name = "host thread";
  tThis.record = current.get();
  tEnd.thread = current;
  ce::sched::detail::adopt(current->task);
}

// What a thread whose record has gone is: no device thread any more.
Thread& endedThread() {
  // One record shared by every ended thread, never destroyed because calls can still come while
  // static objects are being torn down. It is no platform thread, so endIfTerminated() never
  // unwinds on it.
  static Thread& ended = *new Thread(nullptr, false);
  return ended;
}

struct Start {
  std::shared_ptr<Thread> thread;
  std::function<DWORD()> body;
  bool service;
};

// Runs when the thread ends, also when it unwinds out of ExitThread or a termination.
struct FinishOnExit {
  Thread& thread;
  bool counted;
  DWORD code = 0;
  // Counted out before the handle is signalled, so a waiter sees the count already down.
  ~FinishOnExit() {
    if (counted) ce::live::adjust("threads", -1);
    std::lock_guard lock(kernelLock());
    // Often a second call that changes nothing: after ExitThread(5) the code 5 is already
    // recorded, and the 0 brought here is ignored. It matters after a normal return, and for a
    // termination during a driver call, which was only marked until now.
    thread.finish(thread.terminated ? thread.terminationCode : code);
  }
};

void* threadMain(void* arg) {
  std::unique_ptr<Start> start(static_cast<Start*>(arg));
  tEnd.thread = start->thread;  // the first thread-local object, so the last to go
  current = start->thread;
  tThis.record = current.get();
  Thread& self = *start->thread;
  {
    std::lock_guard lock(kernelLock());
    self.host = std::this_thread::get_id();
  }
  ce::sched::detail::begin(self.task);
  FinishOnExit finish{self, !start->service};
  {
    std::unique_lock lock(kernelLock());
    self.resumed.waitFor(lock, INFINITE, {"a suspended start"},
                         [&] { return self.suspendCount == 0 || self.terminated; });
    if (self.terminated) return nullptr;
  }
  finish.code = start->body();
  return nullptr;
}

[[noreturn]] void endThisThread() {
  // Unwinds the host stack rather than just stopping, which is what runs FinishOnExit and the
  // thread-local destructors.
  pthread_exit(nullptr);
}

std::vector<TerminationWaker>& terminationWakers() {
  static auto& wakers = *new std::vector<TerminationWaker>;
  return wakers;
}

// Under kernelLock: the termination takes effect now.
void endTerminated(Thread& thread) {
  thread.finish(thread.terminationCode);
  thread.waitWake.notifyOne();
  if (thread.waitsToEnter) thread.waitsToEnter->free.notifyAll();
  thread.resumed.notifyAll();
}

std::string fileNameOf(std::u16string_view cePath) {
  const size_t slash = cePath.find_last_of(u'\\');
  return ce::text::toUtf8(slash == std::u16string_view::npos ? cePath : cePath.substr(slash + 1));
}

// A thread is named for reports by its program, else by the module of its start routine.
std::string threadName(const ProgramIdentity* program, const void* startAddress) {
  if (program) return fileNameOf(program->cePath);
  Dl_info info{};
  if (startAddress && dladdr(startAddress, &info) && info.dli_fname) {
    std::string file = info.dli_fname;
    // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole name is kept.
    return file.substr(file.find_last_of('/') + 1);
  }
  return "a thread";
}

}  // namespace

Thread::Thread(std::shared_ptr<const ProgramIdentity> prog, bool platform)
    : Waitable(ObjectKind::thread),
      id(nextThreadId++),
      platformThread(platform),
      program(std::move(prog)) {
  task.threadId = id;
}

Thread::~Thread() = default;

void Thread::finish(DWORD code) {
  // STILL_ACTIVE doubles as "not ended yet": the first code recorded stays, and the handle is
  // signalled with it.
  if (exitCode != STILL_ACTIVE) return;
  exitCode = code;
  signal();
}

Thread& currentThread() {
  const ThisThread& here = tThis;
  if (here.ended) return endedThread();
  if (!here.record) adoptThisHostThread();
  return *here.record;
}

Thread* currentThreadIfAny() {
  const ThisThread& here = tThis;
  return here.ended ? nullptr : here.record;
}

bool threadEnded() {
  return tThis.ended;
}

bool isCurrentThreadHandle(HANDLE handle) {
  return handle == kCurrentThreadPseudo ||
         reinterpret_cast<uintptr_t>(handle) == static_cast<uint32_t>(-2);
}

std::shared_ptr<Thread> findThread(HANDLE handle) {
  if (isCurrentThreadHandle(handle)) {
    currentThread();
    return current;
  }
  return find<Thread>(handle);
}

std::shared_ptr<Thread> startThread(ThreadStart how, ce::sched::Resume resume) {
  auto thread = std::make_shared<Thread>(std::move(how.program), true);
  thread->suspendCount = how.suspended ? 1 : 0;
  thread->task.name = std::move(how.name);
  thread->task.priority = how.priority;
  thread->task.resumeOn = resume.loop;
  thread->task.resumeStep = std::move(resume.step);
  if (!how.service) ce::live::adjust("threads", 1);
  auto* start = new Start{thread, std::move(how.body), how.service};
  ce::sched::detail::created(thread->task);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t host;
  int rc = pthread_create(&host, &attr, threadMain, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete start;
    ce::sched::detail::end(thread->task);
    if (!how.service) ce::live::adjust("threads", -1);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return thread;
}

HANDLE handleOf(const std::shared_ptr<Thread>& thread) {
  return insert(thread);
}

void endIfTerminated(Thread& self) {
  if (self.platformThread && self.mustEnd()) endThisThread();
}

void endIfTerminated() {
  endIfTerminated(currentThread());
}

void enterDriver() {
  Thread& self = currentThread();
  // Comes before the count goes up, because mustEnd() is false as long as driverCalls is above 0.
  endIfTerminated();
  std::lock_guard lock(kernelLock());
  ++self.driverCalls;
}

void leaveDriver() {
  Thread& self = currentThread();
  {
    std::lock_guard lock(kernelLock());
    --self.driverCalls;
  }
  // Acts on a termination that was put off during the call. With nested calls, 2 going to 1 still
  // holds it back; only the outermost return ends the thread.
  endIfTerminated();
}

void addTerminationWaker(TerminationWaker waker) {
  std::lock_guard lock(kernelLock());
  terminationWakers().push_back(waker);
}

}  // namespace ce::kernel

using ce::kernel::findThread;
using ce::kernel::kernelLock;

extern "C" {

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, DWORD, LPTHREAD_START_ROUTINE lpStartAddress,
                           LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  CE_PLATFORM_CALL("CreateThread");
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The new thread inherits its creator's program, which also supplies the name used in reports.
  const auto& program = ce::kernel::currentThread().program;
  auto thread = ce::kernel::startThread(
      {[=] { return lpStartAddress(lpParameter); }, program,
       ce::kernel::threadName(program.get(), reinterpret_cast<const void*>(lpStartAddress)),
       THREAD_PRIORITY_NORMAL, (dwCreationFlags & CREATE_SUSPENDED) != 0, false});
  if (!thread) return nullptr;
  if (lpThreadId) *lpThreadId = thread->id;
  return ce::kernel::handleOf(thread);
}

HANDLE WINAPI GetCurrentThread(void) {
  CE_PLATFORM_CALL("GetCurrentThread");
  return ce::kernel::kCurrentThreadPseudo;
}

DWORD WINAPI GetCurrentThreadId(void) {
  CE_PLATFORM_CALL("GetCurrentThreadId");
  return ce::kernel::currentThread().id;
}

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  CE_PLATFORM_CALL("SetThreadPriority");
  auto thread = findThread(hThread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Lower numbers are more urgent, so TIME_CRITICAL is the lower bound and IDLE the upper.
  if (nPriority < THREAD_PRIORITY_TIME_CRITICAL || nPriority > THREAD_PRIORITY_IDLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(kernelLock());
  thread->task.priority = nPriority;
  ce::kernel::inheritance::priorityChanged(*thread);
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE hThread) {
  CE_PLATFORM_CALL("GetThreadPriority");
  auto thread = findThread(hThread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  // The thread's own priority, not one raised through a critical section it holds.
  return thread->task.priority;
}

BOOL WINAPI TerminateThread(HANDLE hThread, DWORD dwExitCode) {
  CE_PLATFORM_CALL("TerminateThread");
  auto thread = findThread(hThread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!thread->platformThread) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::vector<ce::kernel::TerminationWaker> wakers;
  std::thread::id host;
  {
    std::lock_guard lock(kernelLock());
    // Terminating again succeeds but leaves the first exit code in place.
    if (thread->exitCode != STILL_ACTIVE || thread->terminated) return TRUE;
    thread->terminated = true;
    thread->terminationCode = dwExitCode;
    // In a driver's entry point it ends as the call returns (leaveDriver).
    if (thread->driverCalls > 0) return TRUE;
    ce::kernel::endTerminated(*thread);
    // Copied so that the wakers can be called after kernelLock is released.
    wakers = ce::kernel::terminationWakers();
    host = thread->host;
  }
  for (ce::kernel::TerminationWaker wake : wakers) wake(host);
  ce::kernel::endIfTerminated();  // when it terminated itself
  return TRUE;
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  CE_PLATFORM_CALL("GetExitCodeThread");
  auto thread = findThread(hThread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Still reads STILL_ACTIVE for a thread terminated inside a driver call, until that call
  // returns.
  std::lock_guard lock(kernelLock());
  *lpExitCode = thread->exitCode;
  return TRUE;
}

DWORD WINAPI ResumeThread(HANDLE hThread) {
  CE_PLATFORM_CALL("ResumeThread");
  auto thread = findThread(hThread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0xFFFFFFFF;
  }
  std::lock_guard lock(kernelLock());
  // Returns the count from before the call: 1 means this call let the thread start, 0 that it was
  // not suspended.
  DWORD previous = thread->suspendCount;
  if (previous > 0 && --thread->suspendCount == 0) thread->resumed.notifyAll();
  return previous;
}

void WINAPI ExitThread(DWORD dwExitCode) {
  CE_PLATFORM_CALL("ExitThread");
  {
    std::lock_guard lock(kernelLock());
    // Recorded before the unwinding, where FinishOnExit would otherwise supply 0.
    ce::kernel::currentThread().finish(dwExitCode);
  }
  ce::kernel::endThisThread();
}

}  // extern "C"
