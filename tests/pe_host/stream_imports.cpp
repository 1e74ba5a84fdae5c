#include "stream_imports.h"

#include <string>

#include "device_manager.h"
#include "import_patch.h"

namespace pe_host {
namespace {

// Letters, one digit, a colon: "UTP1:".
bool isDeviceName(LPCWSTR name) {
  if (name == nullptr) return false;
  const std::wstring text = name;
  if (text.size() < 3 || text.back() != L':') return false;
  const wchar_t digit = text[text.size() - 2];
  if (digit < L'0' || digit > L'9') return false;
  for (size_t i = 0; i + 2 < text.size(); ++i)
    if (!((text[i] >= L'A' && text[i] <= L'Z') || (text[i] >= L'a' && text[i] <= L'z')))
      return false;
  return true;
}

HANDLE WINAPI deviceCreateFileW(LPCWSTR name, DWORD access, DWORD share,
                                LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                HANDLE templateFile) {
  if (isDeviceName(name)) return openStreamDevice(name);
  return CreateFileW(name, access, share, security, disposition, flags, templateFile);
}

BOOL WINAPI deviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inLength, LPVOID out,
                            DWORD outLength, LPDWORD bytes, LPOVERLAPPED overlapped) {
  if (isStreamDevice(device))
    return streamIoControl(device, code, in, inLength, out, outLength, bytes);
  return DeviceIoControl(device, code, in, inLength, out, outLength, bytes, overlapped);
}

BOOL WINAPI deviceCloseHandle(HANDLE handle) {
  if (closeStreamDevice(handle)) return TRUE;
  return CloseHandle(handle);
}

}  // namespace

bool routeStreamDevices(HMODULE program) {
  const bool opened = patchImport(program, "kernel32.dll", "CreateFileW",
                                  reinterpret_cast<void*>(deviceCreateFileW));
  const bool controlled = patchImport(program, "kernel32.dll", "DeviceIoControl",
                                      reinterpret_cast<void*>(deviceIoControl));
  const bool closed = patchImport(program, "kernel32.dll", "CloseHandle",
                                  reinterpret_cast<void*>(deviceCloseHandle));
  return opened || controlled || closed;
}

}  // namespace pe_host
