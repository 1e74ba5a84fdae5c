/*
 * Atomic operations on a LONG shared between threads, all sequentially consistent. Increment and
 * decrement return the new value, the two exchanges the previous one.
 */
#include <windows.h>
#include "kernel/scheduler_hooks.h"

extern "C" {

LONG WINAPI InterlockedIncrement(LONG volatile* lpAddend) {
  CE_PLATFORM_LEAF("InterlockedIncrement");
  return __atomic_add_fetch(lpAddend, 1, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedDecrement(LONG volatile* lpAddend) {
  CE_PLATFORM_LEAF("InterlockedDecrement");
  return __atomic_sub_fetch(lpAddend, 1, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedExchange(LONG volatile* Target, LONG Value) {
  CE_PLATFORM_LEAF("InterlockedExchange");
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comperand) {
  CE_PLATFORM_LEAF("InterlockedCompareExchange");
  __atomic_compare_exchange_n(Destination, &Comperand, Exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  // On a mismatch the builtin stores the current value in Comperand; on a match the two were equal
  // already. With 5 in memory and 3 expected, 5 stays and is returned.
  return Comperand;
}

}  // extern "C"
