// What the driver imports of CE's core library (pe_build/coredll.def), as CE does it.
#include <windows.h>

#include <string>

#include "device_manager.h"
#include "host_log.h"
#include "text.h"

extern "C" {

BOOL WINAPI EventModify(HANDLE hEvent, DWORD func) {
  switch (func) {
    case EVENT_SET:
      return SetEvent(hEvent);
    case EVENT_RESET:
      return ResetEvent(hEvent);
    case EVENT_PULSE:
      return PulseEvent(hEvent);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

FARPROC WINAPI GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName) {
  const std::string name = pe_host::utf8(lpProcName);
  return GetProcAddress(hModule, name.c_str());
}

// One trace line of kind "debug" per call, without the line's terminator, as on cesim.
void NKDbgPrintfW(LPCWSTR lpszFmt, ...) {
  WCHAR text[1025];
  va_list args;
  va_start(args, lpszFmt);
  const int length = wvsprintfW(text, lpszFmt, args);
  va_end(args);
  std::wstring line(text, length > 0 ? static_cast<size_t>(length) : 0);
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, L"\r\n") == 0)
    line.resize(line.size() - 2);
  else if (!line.empty() && (line.back() == L'\r' || line.back() == L'\n'))
    line.pop_back();
  pe_host::logLine("debug", pe_host::utf8(line));
}

HANDLE WINAPI ActivateDevice(LPCWSTR lpszDevKey, DWORD dwClientInfo) {
  return pe_host::activateDevice(lpszDevKey, dwClientInfo);
}

BOOL WINAPI DeactivateDevice(HANDLE hDevice) {
  return pe_host::deactivateDevice(hDevice);
}

}  // extern "C"
