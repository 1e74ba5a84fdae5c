// What the test stream driver (test_stream_driver.cpp) records; read through its export
// TestDriverLog.
#pragma once
#include <windows.h>

struct DriverLog {
  int attachCalls;
  int initCalls;
  DWORD initArgument;
  int deinitCalls;
  DWORD deinitContext;
  int openCalls;
  DWORD openDeviceContext;
  DWORD openAccess;
  int closeCalls;
  DWORD closeContext;
  int ioControlCalls;
  DWORD ioOpenContext;
  DWORD ioCode;
  PBYTE ioIn;
  DWORD ioInLength;
  PBYTE ioOut;
  DWORD ioOutLength;
  PDWORD ioActual;
};

constexpr DWORD kTestDeviceContext = 0x1234;
constexpr DWORD kTestOpenContext = 0x5678;
constexpr DWORD kTestRefusedClientInfo = 0xBAD;
constexpr const char16_t* kTestEnteredEvent = u"TstEntered";
constexpr const char16_t* kTestReleaseEvent = u"TstRelease";

// CE path of the driver in the test image.
constexpr const char16_t* kTestDriverPath = u"\\Drivers\\TSTDRV.dll";

inline DriverLog* testDriverLog(HMODULE driver) {
  FARPROC proc = GetProcAddressW(driver, u"TestDriverLog");
  return proc ? reinterpret_cast<DriverLog* (*)()>(reinterpret_cast<void (*)()>(proc))() : nullptr;
}
