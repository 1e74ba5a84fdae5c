#include "instance.h"

#include <mutex>
#include <new>

#include "utpcusb.h"

namespace {
std::mutex gInstanceGate;
UTPCUSB* gInstance = nullptr;
}  // namespace

CreateResult CreateInstance(USB_HANDLE device, UTPCUSB** created) {
  std::lock_guard<std::mutex> hold(gInstanceGate);
  *created = nullptr;
  if (gInstance != nullptr) return CreateResult::alreadyPresent;
  UTPCUSB* instance = new (std::nothrow) UTPCUSB(device);
  if (instance == nullptr) return CreateResult::outOfMemory;
  gInstance = instance;
  *created = instance;
  return CreateResult::created;
}

UTPCUSB* AcquireInstance() {
  std::lock_guard<std::mutex> hold(gInstanceGate);
  if (gInstance != nullptr) gInstance->ioUsers.fetch_add(1);
  return gInstance;
}

void ReleaseInstance(UTPCUSB* instance) {
  if (instance != nullptr) instance->ioUsers.fetch_sub(1);
}

void DestroyInstance(UTPCUSB* instance) {
  {
    std::lock_guard<std::mutex> hold(gInstanceGate);
    if (gInstance == instance) gInstance = nullptr;
  }
  // Calls waiting for a turn on the channel would only keep the teardown waiting.
  instance->channelGate.Close();
  while (instance->ioUsers.load() != 0) Sleep(5);
  instance->Teardown();
  if (instance->LeaveToReportThread()) return;
  delete instance;
}
