// Sleep and the tick count, on the device clock.
#include <ce/clock.h>

#include <thread>

#include "kernel/threads.h"

using ce::kernel::endIfTerminated;

extern "C" {

void WINAPI Sleep(DWORD dwMilliseconds) {
  endIfTerminated();
  if (dwMilliseconds == 0) {
    std::this_thread::yield();
  } else {
    ce::kernel::waitFor({}, false, dwMilliseconds);
  }
  endIfTerminated();
}

DWORD WINAPI GetTickCount(void) {
  return ce::clock::nowMs();
}

}  // extern "C"
