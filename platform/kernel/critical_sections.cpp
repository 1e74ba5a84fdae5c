// Critical sections are recursive, as on the device. A thread that waits for one blocks on
// the scheduler like any other wait, and lends the owner its priority meanwhile.
#include "kernel/critical_sections.h"

#include "kernel/priority_inheritance.h"
#include "kernel/scheduler/platform_call.h"
#include "kernel/threads.h"

namespace {

using ce::kernel::kernelLock;
using ce::kernel::Section;
namespace inheritance = ce::kernel::inheritance;

// Usable only between InitializeCriticalSection, which sets impl, and DeleteCriticalSection, which
// clears it.
Section& sectionOf(LPCRITICAL_SECTION section) {
  return *static_cast<Section*>(section->impl);
}

}  // namespace

extern "C" {

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  CE_PLATFORM_CALL("InitializeCriticalSection");
  lpCriticalSection->impl = new Section;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  CE_PLATFORM_CALL("DeleteCriticalSection");
  {
    std::lock_guard lock(kernelLock());
    // Runs under the lock and before the delete, while the section's links to its owner and
    // waiters can still be read.
    inheritance::deleted(sectionOf(lpCriticalSection));
  }
  delete &sectionOf(lpCriticalSection);
  lpCriticalSection->impl = nullptr;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  CE_PLATFORM_CALL("EnterCriticalSection");
  ce::kernel::Thread& self = ce::kernel::currentThread();
  Section& s = sectionOf(lpCriticalSection);
  {
    std::unique_lock lock(kernelLock());
    if (s.owner() != self.id) {
      if (s.owner() != 0 && !self.mustEnd()) {
        inheritance::beginWait(self, s);
        s.free.waitFor(lock, INFINITE,
                       {"EnterCriticalSection", reinterpret_cast<uintptr_t>(lpCriticalSection)},
                       [&] { return s.owner() == 0 || self.mustEnd(); });
        inheritance::endWait(self);
      }
      if (!self.mustEnd()) inheritance::took(self, s);
    }
    if (!self.mustEnd()) {
      ++s.depth;
      return;
    }
  }
  ce::kernel::endIfTerminated();
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  CE_PLATFORM_CALL("LeaveCriticalSection");
  Section& s = sectionOf(lpCriticalSection);
  ce::kernel::Thread& self = ce::kernel::currentThread();
  std::lock_guard lock(kernelLock());
  if (s.owner() != self.id || s.depth == 0) return;
  if (--s.depth == 0) {
    inheritance::gaveUp(self, s);
    s.free.notifyOne();
  }
}

}  // extern "C"
