// A critical section's state, shared by its calls and by priority inheritance.
#pragma once
#include <windows.h>

#include <ce/scheduler.h>

namespace ce::kernel {

class Thread;

// Under kernelLock.
// Who holds a section is the inheritance code's to record (took, gaveUp, ended): the owner's
// id on the condition its waiters wait on, where the scheduler's reports read it too, and
// the owner's record for the walk up a chain of waits.
struct Section {
  DWORD depth = 0;
  // The owner's record while it lives; a section whose owner ended stays taken, as on the
  // device, with nobody to raise.
  Thread* ownerThread = nullptr;
  Section* nextOwned = nullptr;   // in the owner's list of the sections it holds
  Thread* firstWaiter = nullptr;  // the threads waiting to enter, in no particular order
  ce::sched::Condition free;      // its owner() is the owner's thread id, 0 when free

  DWORD owner() const { return free.owner(); }
};

}  // namespace ce::kernel
