#include <windows.h>
#include "kernel/scheduler/platform_call.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

extern "C" {
DWORD WINAPI GetLastError(void) {
  CE_PLATFORM_LEAF("GetLastError");
  return lastError;
}
void WINAPI SetLastError(DWORD dwErrCode) {
  CE_PLATFORM_LEAF("SetLastError");
  lastError = dwErrCode;
}
}
