// Priority inheritance through critical sections, as on the device: a thread that holds
// sections runs at the best priority of the threads waiting to enter them (and of the
// threads waiting for those, along a chain), so a low-priority owner is not held off the
// processor by a thread of middle priority while a high-priority thread waits for it.
// Critical sections are the platform's only objects with an owner; events and waits on
// threads pass nothing on. Every call is made under kernelLock.
#pragma once
#include "kernel/critical_sections.h"

namespace ce::kernel::inheritance {

// `waiter` begins or ends its wait to enter `section`.
void beginWait(Thread& waiter, Section& section);
void endWait(Thread& waiter);
// `owner` took the section (its first entry) or gave it up (its last leave): the section's
// owner is recorded here only.
void took(Thread& owner, Section& section);
void gaveUp(Thread& owner, Section& section);
// The section goes (DeleteCriticalSection).
void deleted(Section& section);
// The thread's own priority changed.
void priorityChanged(Thread& thread);
// The thread ended: the sections it still holds stay taken, with nobody to raise.
void ended(Thread& thread);

}  // namespace ce::kernel::inheritance
