// Sleep and the tick count, on the device clock.
#include <ce/clock.h>

#include "kernel/scheduler/platform_call.h"
#include "kernel/threads.h"

using ce::kernel::endIfTerminated;

extern "C" {

void WINAPI Sleep(DWORD dwMilliseconds) {
  CE_PLATFORM_CALL("Sleep");
  endIfTerminated();
  if (dwMilliseconds == 0) {
    ce::sched::detail::yield();
  } else {
    ce::kernel::waitFor({}, false, dwMilliseconds, {"Sleep"});
  }
  endIfTerminated();
}

DWORD WINAPI GetTickCount(void) {
  CE_PLATFORM_CALL("GetTickCount");
  return ce::clock::nowMs();
}

}  // extern "C"
