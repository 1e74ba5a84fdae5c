// Critical sections are recursive, as on the device.
#include <windows.h>

#include <mutex>

namespace {
std::recursive_mutex& lockOf(LPCRITICAL_SECTION section) {
  return *static_cast<std::recursive_mutex*>(section->impl);
}
}  // namespace

extern "C" {

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  lpCriticalSection->impl = new std::recursive_mutex;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  delete &lockOf(lpCriticalSection);
  lpCriticalSection->impl = nullptr;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  lockOf(lpCriticalSection).lock();
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  lockOf(lpCriticalSection).unlock();
}

}  // extern "C"
