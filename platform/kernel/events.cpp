// Events and the waits on events and threads.
#include <ce/live_counts.h>

#include <map>

#include "kernel/threads.h"
#include "kernel/scheduler/platform_call.h"
#include "kernel/wide_text.h"

namespace ce::kernel {
namespace {

class Event : public Waitable {
 public:
  explicit Event(bool manualReset) : Waitable(ObjectKind::event), manualReset_(manualReset) {
    ce::live::adjust("events", 1);
  }
  ~Event() override { ce::live::adjust("events", -1); }

  // Under kernelLock.
  void set() { signal(); }
  void reset() { clearSignal(); }
  // Releases the threads waiting now (one for an auto-reset event), then resets.
  void pulse() {
    // Signalling has to come first: the other way round would leave the event signalled for later
    // waits.
    signal();
    clearSignal();
  }

 protected:
  void take() override {
    if (!manualReset_) clearSignal();
  }

 private:
  const bool manualReset_;
};

// Named events are shared: creating one with a name in use opens the existing event.
std::map<std::u16string, std::weak_ptr<Event>>& namedEvents() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static auto& m = *new std::map<std::u16string, std::weak_ptr<Event>>;
  return m;
}

// Under kernelLock, as findWaitable.
Event* findEvent(HANDLE handle) {
  Object* object = peek(handle);
  return object && object->kind == ObjectKind::event ? static_cast<Event*>(object) : nullptr;
}

DWORD waitOnHandles(const HANDLE* handles, DWORD count, bool all, DWORD ms, const char* what) {
  Thread& self = currentThread();
  endIfTerminated(self);
  Waitable* objects[MAXIMUM_WAIT_OBJECTS];
  std::unique_lock lock(kernelLock());
  for (DWORD i = 0; i < count; ++i) {
    objects[i] = isCurrentThreadHandle(handles[i]) ? &self : findWaitable(handles[i]);
    if (!objects[i]) {
      lock.unlock();
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  DWORD result = waitFor(self, lock, std::span(objects, count), all, ms,
                         {what, reinterpret_cast<uintptr_t>(handles[0])});
  endIfTerminated(self);
  return result;
}

}  // namespace
}  // namespace ce::kernel

using namespace ce::kernel;

extern "C" {

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState,
                           LPCWSTR lpName) {
  CE_PLATFORM_CALL("CreateEventW");
  std::shared_ptr<Event> event;
  {
    std::lock_guard lock(kernelLock());
    std::u16string name(ce::text::view(lpName));
    if (!name.empty()) {
      auto it = namedEvents().find(name);
      if (it != namedEvents().end()) event = it->second.lock();
    }
    if (event) {
      SetLastError(ERROR_ALREADY_EXISTS);
    } else {
      event = std::make_shared<Event>(bManualReset != FALSE);
      if (bInitialState) event->set();
      if (!name.empty()) namedEvents()[name] = event;
      SetLastError(ERROR_SUCCESS);
    }
  }
  return insert(event);  // the handle table takes the kernel lock itself
}

BOOL WINAPI EventModify(HANDLE hEvent, DWORD func) {
  CE_PLATFORM_CALL("EventModify");
  std::unique_lock lock(kernelLock());
  Event* event = findEvent(hEvent);
  if (!event) {
    lock.unlock();
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  switch (func) {
    case EVENT_SET:
      event->set();
      return TRUE;
    case EVENT_RESET:
      event->reset();
      return TRUE;
    case EVENT_PULSE:
      event->pulse();
      return TRUE;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  CE_PLATFORM_CALL("WaitForSingleObject");
  return waitOnHandles(&hHandle, 1, false, dwMilliseconds, "WaitForSingleObject");
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL fWaitAll,
                                    DWORD dwMilliseconds) {
  CE_PLATFORM_CALL("WaitForMultipleObjects");
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return waitOnHandles(lpHandles, nCount, fWaitAll != FALSE, dwMilliseconds,
                       "WaitForMultipleObjects");
}

}  // extern "C"
