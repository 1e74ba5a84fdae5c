// A stream driver for the device manager's tests: prefix TST. It records what reaches its
// entry points; the test reads the record through TestDriverLog.
#include <windows.h>

#include <cstring>

#include "test_driver_log.h"

namespace {

DriverLog record;

}  // namespace

extern "C" {

DriverLog* TestDriverLog() {
  return &record;
}

BOOL DllMain(HANDLE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ++record.attachCalls;
  return TRUE;
}

DWORD TST_Init(DWORD context) {
  ++record.initCalls;
  record.initArgument = context;
  return context == kTestRefusedClientInfo ? 0 : kTestDeviceContext;
}

BOOL TST_Deinit(DWORD context) {
  ++record.deinitCalls;
  record.deinitContext = context;
  return TRUE;
}

DWORD TST_Open(DWORD context, DWORD access, DWORD) {
  ++record.openCalls;
  record.openDeviceContext = context;
  record.openAccess = access;
  return kTestOpenContext;
}

BOOL TST_Close(DWORD context) {
  ++record.closeCalls;
  record.closeContext = context;
  return TRUE;
}

DWORD TST_Read(DWORD, LPVOID buffer, DWORD count) {
  std::memset(buffer, 0xA5, count);
  return count;
}

// Code 1 copies the input, reversed, to the output. Code 3 sets the event named
// kTestEnteredEvent and returns once kTestReleaseEvent is set. Any other code is refused.
BOOL TST_IOControl(DWORD context, DWORD code, PBYTE in, DWORD inLength, PBYTE out, DWORD outLength,
                   PDWORD actual) {
  ++record.ioControlCalls;
  record.ioOpenContext = context;
  record.ioCode = code;
  record.ioIn = in;
  record.ioInLength = inLength;
  record.ioOut = out;
  record.ioOutLength = outLength;
  record.ioActual = actual;
  if (code == 3) {
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, kTestEnteredEvent);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, kTestReleaseEvent);
    SetEvent(entered);
    DWORD waited = WaitForSingleObject(release, 60000);
    CloseHandle(entered);
    CloseHandle(release);
    return waited == WAIT_OBJECT_0;
  }
  if (code != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD n = inLength < outLength ? inLength : outLength;
  for (DWORD i = 0; i < n; ++i) out[i] = in[inLength - 1 - i];
  *actual = n;
  return TRUE;
}

}  // extern "C"
