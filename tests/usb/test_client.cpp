// A minimal USB client driver for the stack's tests: it records what the stack hands it.
#include "test_client.h"

#include <windows.h>

namespace {

// Shared by the stack's threads and the test, which reaches it through GetTestClientProbe; its
// mutex guards the fields.
TestClientProbe probe;

BOOL onNotify(LPVOID, DWORD code, LPDWORD*, LPDWORD*, LPDWORD*, LPDWORD*) {
  std::lock_guard lock(probe.mutex);
  ++probe.notifications;
  probe.lastCode = code;
  probe.notifyThread = std::this_thread::get_id();
  // Copied at this moment, so a test can tell later whether the notification came before the
  // attach had returned.
  probe.attachReturnedBeforeNotify = probe.attachReturned;
  probe.changed.notifyAll();
  return code == USB_CLOSE_DEVICE;
}

}  // namespace

extern "C" TestClientProbe* GetTestClientProbe() {
  return &probe;
}

extern "C" BOOL USBDeviceAttach(USB_HANDLE device, LPCUSB_FUNCS funcs, LPCUSB_INTERFACE first,
                                LPCWSTR clientName, LPBOOL accept, LPCUSB_DRIVER_SETTINGS settings,
                                DWORD) {
  std::unique_lock lock(probe.mutex);
  ++probe.attachCalls;
  probe.attachReturned = false;
  probe.attachThread = std::this_thread::get_id();
  probe.device = device;
  probe.funcs = funcs;
  probe.firstInterface = first;
  probe.clientName = clientName ? clientName : u"";
  if (settings) probe.settings = *settings;
  probe.changed.notifyAll();
  // Waiting gives up the lock, so a test that saw the call can clear holdAttach and let it go on.
  // The notification routine is registered only after that.
  probe.changed.waitFor(lock, ce::sched::kForeverMs, {"a test condition"},
                        [] { return !probe.holdAttach; });
  funcs->lpRegisterNotificationRoutine(device, onNotify, nullptr);
  *accept = probe.accept;
  // Set while the lock is still held, just before the actual return.
  probe.attachReturned = true;
  probe.changed.notifyAll();
  return probe.accept;
}
