#include "instance.h"

#include <new>

#include "critical_section_hold.h"
#include "utpcusb.h"

namespace {
// Guards the instance pointer for the life of the library.
struct InstanceGate {
  InstanceGate() { InitializeCriticalSection(&section); }
  ~InstanceGate() { DeleteCriticalSection(&section); }
  CRITICAL_SECTION section;
};
InstanceGate gInstanceGate;
UTPCUSB* gInstance = NULL;
}  // namespace

CreateResult CreateInstance(USB_HANDLE device, UTPCUSB** created) {
  CriticalSectionHold hold(gInstanceGate.section);
  *created = NULL;
  if (gInstance != NULL) return instanceAlreadyPresent;
  UTPCUSB* instance = new (std::nothrow) UTPCUSB(device);
  if (instance == NULL) return instanceOutOfMemory;
  gInstance = instance;
  *created = instance;
  return instanceCreated;
}

UTPCUSB* AcquireInstance() {
  CriticalSectionHold hold(gInstanceGate.section);
  if (gInstance != NULL) gInstance->ioUsers.Increment();
  return gInstance;
}

void ReleaseInstance(UTPCUSB* instance) {
  if (instance != NULL) instance->ioUsers.Decrement();
}

void DestroyInstance(UTPCUSB* instance) {
  {
    CriticalSectionHold hold(gInstanceGate.section);
    if (gInstance == instance) gInstance = NULL;
  }
  // Calls waiting for a turn on the channel would only keep the teardown waiting.
  instance->channelGate.Close();
  // The barrier of each call's Decrement orders its last touch of the instance before this
  // read sees the count drop.
  while (instance->ioUsers.Read() != 0) Sleep(5);
  instance->Teardown();
  if (instance->LeaveToReportThread()) return;
  delete instance;
}
