// Calls of the driver's completion and notification routines that measure what each popped
// off the stack. They are WINAPI (stdcall) routines: each pops its own arguments (4 and 24
// bytes). A routine compiled without its calling convention pops none, which on the device
// corrupts the stack thread's frame; here it is seen and named.
#pragma once
#include <windows.h>

namespace pe_host {

struct CheckedResult {
  DWORD value;
  DWORD popped;  // bytes the routine took off the stack
};

CheckedResult callTransferRoutine(LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID parameter);
CheckedResult callNotifyRoutine(LPDEVICE_NOTIFY_ROUTINE routine, LPVOID parameter, DWORD code);

}  // namespace pe_host
