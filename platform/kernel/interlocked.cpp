// The interlocked operations: each is one locked instruction on the device (a short
// sequence the kernel restarts if interrupted, on ARM), never a wait and never a way into
// the scheduler. They cost the device no time it could measure, so unlike the platform's
// calls they are neither charged nor counted, and code may use them as freely as it would
// an atomic variable.
#include <windows.h>

extern "C" {

LONG WINAPI InterlockedIncrement(LONG volatile* lpAddend) {
  return __atomic_add_fetch(lpAddend, 1, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedDecrement(LONG volatile* lpAddend) {
  return __atomic_sub_fetch(lpAddend, 1, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedExchange(LONG volatile* Target, LONG Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}

LONG WINAPI InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comperand) {
  __atomic_compare_exchange_n(Destination, &Comperand, Exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return Comperand;
}

}  // extern "C"
