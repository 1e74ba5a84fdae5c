#include "kernel/threads.h"

#include <ce/live_counts.h>
#include <pthread.h>

#include <memory>

namespace ce::kernel {
namespace {

std::atomic<DWORD> nextThreadId{1};
thread_local std::shared_ptr<Thread> current;

const HANDLE kCurrentThreadPseudo = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

struct Start {
  std::shared_ptr<Thread> thread;
  std::function<DWORD()> body;
};

// Runs when the thread ends, also when it unwinds out of ExitThread or a termination.
struct FinishOnExit {
  Thread& thread;
  DWORD code = 0;
  // Counted out before the handle is signalled, so a waiter sees the count already down.
  ~FinishOnExit() {
    ce::live::adjust("threads", -1);
    std::lock_guard lock(kernelLock());
    thread.finish(code);
  }
};

void* threadMain(void* arg) {
  std::unique_ptr<Start> start(static_cast<Start*>(arg));
  current = start->thread;
  Thread& self = *start->thread;
  FinishOnExit finish{self};
  {
    std::unique_lock lock(kernelLock());
    self.resumed.wait(lock, [&] { return self.suspendCount == 0 || self.terminated; });
    if (self.terminated) return nullptr;
  }
  finish.code = start->body();
  return nullptr;
}

[[noreturn]] void endThisThread() {
  pthread_exit(nullptr);
}

}  // namespace

Thread::Thread(std::shared_ptr<const ProgramIdentity> prog, bool platform)
    : id(nextThreadId++), platformThread(platform), program(std::move(prog)) {}

Thread::~Thread() = default;

void Thread::finish(DWORD code) {
  if (exitCode != STILL_ACTIVE) return;
  exitCode = code;
  signal();
}

Thread& currentThread() {
  if (!current) current = std::make_shared<Thread>(nullptr, false);
  return *current;
}

std::shared_ptr<Thread> findThread(HANDLE handle) {
  if (handle == kCurrentThreadPseudo ||
      reinterpret_cast<uintptr_t>(handle) == static_cast<uint32_t>(-2)) {
    currentThread();
    return current;
  }
  return find<Thread>(handle);
}

HANDLE startThread(std::function<DWORD()> body, std::shared_ptr<const ProgramIdentity> program,
                   bool suspended, DWORD* threadId) {
  auto thread = std::make_shared<Thread>(std::move(program), true);
  thread->suspendCount = suspended ? 1 : 0;
  HANDLE handle = insert(thread);
  ce::live::adjust("threads", 1);
  auto* start = new Start{thread, std::move(body)};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t host;
  int rc = pthread_create(&host, &attr, threadMain, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete start;
    ce::live::adjust("threads", -1);
    remove<Thread>(handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = thread->id;
  return handle;
}

void endIfTerminated() {
  Thread& self = currentThread();
  if (!self.platformThread) return;
  bool terminated;
  {
    std::lock_guard lock(kernelLock());
    terminated = self.terminated;
  }
  if (terminated) endThisThread();
}

}  // namespace ce::kernel

using ce::kernel::findThread;
using ce::kernel::kernelLock;

extern "C" {

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, DWORD, LPTHREAD_START_ROUTINE lpStartAddress,
                           LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return ce::kernel::startThread([=] { return lpStartAddress(lpParameter); },
                                 ce::kernel::currentThread().program,
                                 (dwCreationFlags & CREATE_SUSPENDED) != 0, lpThreadId);
}

HANDLE WINAPI GetCurrentThread(void) {
  return ce::kernel::kCurrentThreadPseudo;
}

DWORD WINAPI GetCurrentThreadId(void) {
  return ce::kernel::currentThread().id;
}

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  auto thread = findThread(hThread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (nPriority < THREAD_PRIORITY_TIME_CRITICAL || nPriority > THREAD_PRIORITY_IDLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  thread->priority = nPriority;
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE hThread) {
  auto thread = findThread(hThread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return thread->priority;
}

BOOL WINAPI TerminateThread(HANDLE hThread, DWORD dwExitCode) {
  auto thread = findThread(hThread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!thread->platformThread) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  {
    std::lock_guard lock(kernelLock());
    if (thread->exitCode != STILL_ACTIVE) return TRUE;
    thread->terminated = true;
    thread->finish(dwExitCode);
    if (thread->waiter) ce::kernel::interrupt(*thread->waiter);
    thread->resumed.notify_all();
  }
  if (thread.get() == &ce::kernel::currentThread()) ce::kernel::endThisThread();
  return TRUE;
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto thread = findThread(hThread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(kernelLock());
  *lpExitCode = thread->exitCode;
  return TRUE;
}

DWORD WINAPI ResumeThread(HANDLE hThread) {
  auto thread = findThread(hThread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0xFFFFFFFF;
  }
  std::lock_guard lock(kernelLock());
  DWORD previous = thread->suspendCount;
  if (previous > 0 && --thread->suspendCount == 0) thread->resumed.notify_all();
  return previous;
}

void WINAPI ExitThread(DWORD dwExitCode) {
  {
    std::lock_guard lock(kernelLock());
    ce::kernel::currentThread().finish(dwExitCode);
  }
  ce::kernel::endThisThread();
}

}  // extern "C"
