// The names of Windows CE that the deliverables use and the desktop's Windows headers lack,
// for building the deliverables with a desktop toolchain (mingw-w64). Every compile of that
// build includes it first (-include ce_only.h); a CE SDK's own headers declare all of it.
// Only what the deliverables call is here; the values are CE's.
#pragma once

// The caption's OK button of a CE dialog (an extended window style). Also for .rc scripts.
#define WS_EX_CAPTIONOKBTN 0x80000000L

#ifndef RC_INVOKED
#include <windows.h>

#include <usbspec.h>

// EventModify's functions: SetEvent, ResetEvent and PulseEvent are EventModify on CE.
#define EVENT_PULSE 1
#define EVENT_RESET 2
#define EVENT_SET 3

extern "C" {
BOOL WINAPI EventModify(HANDLE hEvent, DWORD func);
// CE looks exports up by wide name.
FARPROC WINAPI GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName);
// The kernel's debug output: one formatted wide line.
void NKDbgPrintfW(LPCWSTR lpszFmt, ...);
// The device manager: loads the stream driver that a registry key names.
HANDLE WINAPI ActivateDevice(LPCWSTR lpszDevKey, DWORD dwClientInfo);
BOOL WINAPI DeactivateDevice(HANDLE hDevice);
}

// CE's program entry takes its command line as a wide string: it is the desktop's wWinMain
// (a program built so links with -municode).
#define WinMain wWinMain

// The USB client driver interface, as our platform declares it: what the USB stack hands to
// a client driver, after the descriptors of usbspec.h.
#include "../../platform/include/usbclient.h"

#endif  // RC_INVOKED
