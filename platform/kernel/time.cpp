// Sleep and the tick count, on the device clock.
#include <ce/clock.h>

#include "kernel/scheduler/platform_call.h"
#include "kernel/threads.h"

using ce::kernel::endIfTerminated;

extern "C" {

void WINAPI Sleep(DWORD dwMilliseconds) {
  CE_PLATFORM_CALL("Sleep");
  ce::kernel::Thread& self = ce::kernel::currentThread();
  endIfTerminated(self);
  if (dwMilliseconds == 0) {
    ce::sched::detail::yield();
  } else {
    std::unique_lock lock(ce::kernel::kernelLock());
    ce::kernel::waitFor(self, lock, {}, false, dwMilliseconds, {"Sleep"});
  }
  endIfTerminated(self);
}

DWORD WINAPI GetTickCount(void) {
  CE_PLATFORM_CALL("GetTickCount");
  return ce::clock::nowMs();
}

}  // extern "C"
