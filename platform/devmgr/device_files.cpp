// CreateFileW on a stream device name ("UTP1:") and the calls on the handle it returns; each
// runs the driver's entry point on the caller's thread.
#include <ce/live_counts.h>

#include "devmgr/stream_devices.h"
#include "kernel/wide_text.h"
#include "kernel/scheduler/platform_call.h"

namespace ce::devmgr {
namespace {

// One successful open of a device: the device and the context its Open returned, which the later
// calls pass back to the driver. The live count follows the object's lifetime, not the closing of
// the handle.
class OpenDevice : public ce::kernel::Object {
 public:
  OpenDevice(std::shared_ptr<StreamDevice> d, DWORD context)
      : device(std::move(d)), openContext(context) {
    ce::live::adjust("device-handles", 1);
  }
  ~OpenDevice() override { ce::live::adjust("device-handles", -1); }

  void closed() override {
    // When the device no longer accepts calls, the driver's Close is skipped.
    EntryCall call(device);
    if (call) callEntry(device->entries.close, openContext);
  }

  const std::shared_ptr<StreamDevice> device;
  const DWORD openContext;
};

// A device name: letters, one digit, a colon.
bool isDeviceName(std::u16string_view name) {
  // Checked from the end: colon, digit, then at least one letter. "UTP1:" passes, "1:" is too
  // short. The number of letters is not limited here, though activation accepts only three.
  if (name.size() < 3 || name.back() != u':') return false;
  char16_t digit = name[name.size() - 2];
  if (digit < u'0' || digit > u'9') return false;
  for (char16_t c : name.substr(0, name.size() - 2)) {
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
  }
  return true;
}

// The open device behind a handle; sets the error and returns null when there is none.
std::shared_ptr<OpenDevice> openDevice(HANDLE handle) {
  auto open = ce::kernel::find<OpenDevice>(handle);
  if (!open) SetLastError(ERROR_INVALID_HANDLE);
  return open;
}

}  // namespace
}  // namespace ce::devmgr

using namespace ce::devmgr;

extern "C" {

// Opens stream devices only. A name of another form gives ERROR_FILE_NOT_FOUND, a well-formed one
// without a device ERROR_DEV_NOT_EXIST.
HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  CE_PLATFORM_CALL("CreateFileW");
  std::u16string_view name = ce::text::view(lpFileName);
  if (!isDeviceName(name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto device = findDevice(name);
  if (!device) {
    SetLastError(ERROR_DEV_NOT_EXIST);
    return INVALID_HANDLE_VALUE;
  }
  DWORD context;
  {
    EntryCall call(device);
    // The device may have been deactivated since findDevice returned it, so finding it is not
    // enough.
    if (!call) {
      SetLastError(ERROR_DEV_NOT_EXIST);
      return INVALID_HANDLE_VALUE;
    }
    // Cleared so that the check after a failed Open can tell whether the driver set an error of
    // its own; if not, ERROR_GEN_FAILURE stands in.
    SetLastError(ERROR_SUCCESS);
    // Open gets the device context from Init; the calls on the handle get the context that Open
    // returns here.
    context = callEntry(device->entries.open, device->context, dwDesiredAccess, dwShareMode);
  }
  if (context == 0) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
    return INVALID_HANDLE_VALUE;
  }
  return ce::kernel::insert(std::make_shared<OpenDevice>(device, context));
}

// Passes the buffers and sizes to the driver unchecked and returns its result as it is. The
// overlapped argument is ignored, so the call ends when the driver returns.
BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                            DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                            LPDWORD lpBytesReturned, LPOVERLAPPED) {
  CE_PLATFORM_CALL("DeviceIoControl");
  auto open = openDevice(hDevice);
  if (!open) return FALSE;
  EntryCall call(open->device);
  if (!call) {
    SetLastError(ERROR_DEV_NOT_EXIST);
    return FALSE;
  }
  // The driver writes the count unconditionally; a caller that passes none gets a scratch.
  DWORD scratch = 0;
  return callEntry(open->device->entries.ioControl, open->openContext, dwIoControlCode,
                   static_cast<PBYTE>(lpInBuffer), nInBufferSize, static_cast<PBYTE>(lpOutBuffer),
                   nOutBufferSize, lpBytesReturned ? lpBytesReturned : &scratch);
}

// The driver returns the byte count, or 0xFFFFFFFF for failure. A return of 12 gives TRUE and a
// count of 12; a failure gives FALSE, a count of 0 and whatever error the driver left.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED) {
  CE_PLATFORM_CALL("ReadFile");
  auto open = openDevice(hFile);
  if (!open) return FALSE;
  // Zeroed before the remaining checks, so every later failure reports no bytes; an invalid handle
  // leaves the count untouched.
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  EntryCall call(open->device);
  if (!call) {
    SetLastError(ERROR_DEV_NOT_EXIST);
    return FALSE;
  }
  // Activation accepts a driver without this entry, so it can be null here.
  if (!open->device->entries.read) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  DWORD n =
      callEntry(open->device->entries.read, open->openContext, lpBuffer, nNumberOfBytesToRead);
  if (n == 0xFFFFFFFF) return FALSE;
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = n;
  return TRUE;
}

// Follows ReadFile step by step: the count is zeroed once the handle is valid, the entry is
// optional, and 0xFFFFFFFF from the driver means failure.
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED) {
  CE_PLATFORM_CALL("WriteFile");
  auto open = openDevice(hFile);
  if (!open) return FALSE;
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  EntryCall call(open->device);
  if (!call) {
    SetLastError(ERROR_DEV_NOT_EXIST);
    return FALSE;
  }
  if (!open->device->entries.write) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  DWORD n =
      callEntry(open->device->entries.write, open->openContext, lpBuffer, nNumberOfBytesToWrite);
  if (n == 0xFFFFFFFF) return FALSE;
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = n;
  return TRUE;
}

// The high half of the distance is ignored, so a move is limited to a signed 32-bit distance. The
// driver interprets the move method and its result is returned unchanged.
DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG, DWORD dwMoveMethod) {
  CE_PLATFORM_CALL("SetFilePointer");
  auto open = openDevice(hFile);
  if (!open) return INVALID_SET_FILE_POINTER;
  EntryCall call(open->device);
  if (!call) {
    SetLastError(ERROR_DEV_NOT_EXIST);
    return INVALID_SET_FILE_POINTER;
  }
  if (!open->device->entries.seek) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_SET_FILE_POINTER;
  }
  return callEntry(open->device->entries.seek, open->openContext, lDistanceToMove, dwMoveMethod);
}

}  // extern "C"
