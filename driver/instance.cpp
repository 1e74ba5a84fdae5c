/*
 * Publishes one UTPCUSB at a time through gInstance and counts the calls using it in ioUsers.
 * References are taken under the gate, so once DestroyInstance has cleared the pointer there, the
 * count can only fall, and the teardown after the wait overlaps no counted call.
 */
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
UTPCUSB* gInstance = nullptr;
}  // namespace

CreateResult CreateInstance(USB_HANDLE device, UTPCUSB** created) {
  CriticalSectionHold hold(gInstanceGate.section);
  *created = nullptr;
  if (gInstance != nullptr) return CreateResult::alreadyPresent;
  UTPCUSB* instance = new (std::nothrow) UTPCUSB(device);
  if (instance == nullptr) return CreateResult::outOfMemory;
  gInstance = instance;
  *created = instance;
  return CreateResult::created;
}

UTPCUSB* AcquireInstance() {
  CriticalSectionHold hold(gInstanceGate.section);
  if (gInstance != nullptr) gInstance->ioUsers.fetch_add(1);
  return gInstance;
}

void ReleaseInstance(UTPCUSB* instance) {
  if (instance != nullptr) instance->ioUsers.fetch_sub(1);
}

void DestroyInstance(UTPCUSB* instance) {
  {
    CriticalSectionHold hold(gInstanceGate.section);
    if (gInstance == instance) gInstance = nullptr;
  }
  // Calls waiting for a turn on the channel would only keep the teardown waiting.
  instance->channelGate.Close();
  while (instance->ioUsers.load() != 0) Sleep(5);
  // Teardown comes first because it sets the flag LeaveToReportThread reads. When that returns
  // true, the report thread owns the instance and may already have freed it.
  instance->Teardown();
  if (instance->LeaveToReportThread()) return;
  delete instance;
}
