#include "driver_threads.h"

#include <mutex>
#include <vector>

#include "import_patch.h"

namespace pe_host {
namespace {

std::mutex gLock;
std::vector<HANDLE> gThreads;  // our own handles: the driver closes its own

HANDLE WINAPI watchedCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack,
                                  LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                  LPDWORD id) {
  HANDLE thread = CreateThread(security, stack, start, parameter, flags, id);
  HANDLE own = nullptr;
  if (thread != nullptr && DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &own,
                                           SYNCHRONIZE, FALSE, 0)) {
    std::lock_guard<std::mutex> hold(gLock);
    gThreads.push_back(own);
  }
  return thread;
}

}  // namespace

void watchThreadsOf(HMODULE driver) {
  patchImport(driver, "kernel32.dll", "CreateThread", reinterpret_cast<void*>(watchedCreateThread));
}

int driverThreadsRunning() {
  std::lock_guard<std::mutex> hold(gLock);
  int running = 0;
  for (HANDLE thread : gThreads)
    if (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) ++running;
  return running;
}

}  // namespace pe_host
