// A LONG that client threads, the attach and the report thread meet on without a lock. Every
// access goes through the platform's Interlocked functions, each a full barrier: reads and
// writes of all such values keep one order that every thread sees, and what a thread wrote
// before a write is seen by the thread that reads the value written.
#pragma once
#include <windows.h>

class SharedValue {
 public:
  explicit SharedValue(LONG initial) : value_(initial) {}

  // A compare-exchange that never exchanges: a read with the barrier of the others.
  LONG Read() const { return InterlockedCompareExchange(&value_, 0, 0); }
  void Write(LONG value) { InterlockedExchange(&value_, value); }
  LONG Exchange(LONG value) { return InterlockedExchange(&value_, value); }
  LONG Increment() { return InterlockedIncrement(&value_); }
  LONG Decrement() { return InterlockedDecrement(&value_); }

 private:
  SharedValue(const SharedValue&);
  SharedValue& operator=(const SharedValue&);

  mutable LONG volatile value_;
};

// CE's handles are 32-bit values, and the driver hands its activation handle out as a DWORD
// context already: the handle is kept as its value.
inline LONG HandleValue(HANDLE handle) {
  return static_cast<LONG>(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(handle)));
}

inline HANDLE HandleFromValue(LONG value) {
  return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(static_cast<DWORD>(value)));
}
