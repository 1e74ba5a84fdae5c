// A critical section's state, shared by its calls and by priority inheritance.
#pragma once
#include <windows.h>

#include "kernel/scheduler_hooks.h"

namespace ce::kernel {

class Thread;

// Under kernelLock.
struct Section {
  DWORD owner = 0;  // thread id, 0 when free
  DWORD depth = 0;
  // The owner's record while it lives; a section whose owner ended stays taken, as on the
  // device, with nobody to raise.
  Thread* ownerThread = nullptr;
  Section* nextOwned = nullptr;   // in the owner's list of the sections it holds
  Thread* firstWaiter = nullptr;  // the threads waiting to enter, in no particular order
  ce::sched::Condition free;
};

}  // namespace ce::kernel
