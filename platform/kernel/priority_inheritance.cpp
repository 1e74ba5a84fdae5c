#include "kernel/priority_inheritance.h"

#include "kernel/threads.h"

namespace ce::kernel::inheritance {
namespace {

using ce::sched::detail::kNotRaised;

// A cycle of waits (a deadlock) ends the walk up a chain too.
constexpr int kLongestChain = 64;

// A smaller number is a better priority: waiters at 3 and 1 give 1. Without waiters the result is
// kNotRaised, which never wins the minimum in effectivePriority().
int inheritedBy(const Thread& owner) {
  int best = kNotRaised;
  for (const Section* s = owner.firstOwned; s; s = s->nextOwned)
    for (const Thread* w = s->firstWaiter; w; w = w->nextSectionWaiter)
      best = std::min(best, w->task.effectivePriority());
  return best;
}

// What `owner` inherits may have changed: so may what the owner of the section it waits
// for inherits, and so on up the chain, until a priority stays as it was.
void refresh(Thread* owner) {
  for (int hop = 0; owner && hop < kLongestChain; ++hop) {
    const int before = owner->task.effectivePriority();
    owner->task.inherited = inheritedBy(*owner);
    if (owner->task.effectivePriority() == before) return;
    ce::sched::detail::prioritiesChanged();
    owner = owner->waitsToEnter ? owner->waitsToEnter->ownerThread : nullptr;
  }
}

template <class T, class Next>
void unlink(T*& first, T& item, Next next) {
  for (T** at = &first; *at; at = &((*at)->*next)) {
    if (*at == &item) {
      *at = item.*next;
      item.*next = nullptr;
      return;
    }
  }
}

}  // namespace

void beginWait(Thread& waiter, Section& section) {
  waiter.waitsToEnter = &section;
  waiter.nextSectionWaiter = section.firstWaiter;
  section.firstWaiter = &waiter;
  refresh(section.ownerThread);
}

void endWait(Thread& waiter) {
  Section* section = waiter.waitsToEnter;
  if (!section) return;
  unlink(section->firstWaiter, waiter, &Thread::nextSectionWaiter);
  waiter.waitsToEnter = nullptr;
  refresh(section->ownerThread);
}

void took(Thread& owner, Section& section) {
  section.free.setOwner(owner.id);
  section.ownerThread = &owner;
  section.nextOwned = owner.firstOwned;
  owner.firstOwned = &section;
  refresh(&owner);
}

void gaveUp(Thread& owner, Section& section) {
  unlink(owner.firstOwned, section, &Section::nextOwned);
  section.free.setOwner(0);
  section.ownerThread = nullptr;
  refresh(&owner);
}

void deleted(Section& section) {
  // With the owner detached first, each endWait below has nobody to refresh.
  if (Thread* owner = section.ownerThread) gaveUp(*owner, section);
  while (Thread* w = section.firstWaiter) endWait(*w);
}

void priorityChanged(Thread& thread) {
  ce::sched::detail::prioritiesChanged();
  if (thread.waitsToEnter) refresh(thread.waitsToEnter->ownerThread);
}

void ended(Thread& thread) {
  while (Section* s = thread.firstOwned) {
    thread.firstOwned = s->nextOwned;
    s->nextOwned = nullptr;
    s->ownerThread = nullptr;
  }
  if (thread.task.inherited == kNotRaised) return;
  thread.task.inherited = kNotRaised;
  ce::sched::detail::prioritiesChanged();
}

}  // namespace ce::kernel::inheritance
