// Holds a platform critical section for the length of a scope. The driver's locks are the
// platform's own, so a thread that waits for one is a waiting thread of the device.
#pragma once
#include <windows.h>

class CriticalSectionHold {
 public:
  explicit CriticalSectionHold(CRITICAL_SECTION& section) : section_(section) {
    EnterCriticalSection(&section_);
  }
  ~CriticalSectionHold() { LeaveCriticalSection(&section_); }

 private:
  CriticalSectionHold(const CriticalSectionHold&);
  CriticalSectionHold& operator=(const CriticalSectionHold&);

  CRITICAL_SECTION& section_;
};
