#include "checked_call.h"

namespace pe_host {

// The stack pointer is kept in callee-saved registers across the call and restored after,
// so a routine that pops the wrong amount cannot upset the caller's frame. ECX and EDX are
// the routine's to change, so they are outputs too.
CheckedResult callTransferRoutine(LPTRANSFER_NOTIFY_ROUTINE routine, LPVOID parameter) {
  DWORD value, before, after;
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "pushl %[parameter]\n\t"
      "call *%[routine]\n\t"
      "movl %%esp, %%edi\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(value), "=&S"(before), "=&D"(after), [parameter] "+c"(parameter)
      : [routine] "b"(routine)
      : "edx", "memory", "cc");
  return CheckedResult{value, 4 - (before - after)};
}

CheckedResult callNotifyRoutine(LPDEVICE_NOTIFY_ROUTINE routine, LPVOID parameter, DWORD code) {
  DWORD value, before, after;
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "pushl $0\n\t"
      "pushl $0\n\t"
      "pushl $0\n\t"
      "pushl $0\n\t"
      "pushl %[code]\n\t"
      "pushl %[parameter]\n\t"
      "call *%[routine]\n\t"
      "movl %%esp, %%edi\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(value), "=&S"(before), "=&D"(after), [parameter] "+c"(parameter), [code] "+d"(code)
      : [routine] "b"(routine)
      : "memory", "cc");
  return CheckedResult{value, 24 - (before - after)};
}

}  // namespace pe_host
