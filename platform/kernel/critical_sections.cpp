// Critical sections are recursive, as on the device. A thread that waits for one blocks on
// the scheduler like any other wait.
#include <windows.h>

#include "kernel/threads.h"

namespace {

using ce::kernel::kernelLock;

struct Section {
  DWORD owner = 0;  // thread id, 0 when free
  DWORD depth = 0;
  ce::sched::Condition free;
};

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
  delete &sectionOf(lpCriticalSection);
  lpCriticalSection->impl = nullptr;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  CE_PLATFORM_CALL("EnterCriticalSection");
  ce::kernel::Thread& self = ce::kernel::currentThread();
  Section& s = sectionOf(lpCriticalSection);
  {
    std::unique_lock lock(kernelLock());
    if (s.owner != self.id) {
      self.blockedIn = &s.free;
      s.free.waitFor(lock, INFINITE,
                     {"EnterCriticalSection", reinterpret_cast<uintptr_t>(lpCriticalSection)},
                     [&] { return s.owner == 0 || self.terminated; });
      self.blockedIn = nullptr;
      if (!self.terminated) s.owner = self.id;
    }
    if (!self.terminated) {
      ++s.depth;
      return;
    }
  }
  ce::kernel::endIfTerminated();
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  CE_PLATFORM_CALL("LeaveCriticalSection");
  Section& s = sectionOf(lpCriticalSection);
  std::lock_guard lock(kernelLock());
  if (s.owner != ce::kernel::currentThread().id || s.depth == 0) return;
  if (--s.depth == 0) {
    s.owner = 0;
    s.free.notifyOne();
  }
}

}  // extern "C"
