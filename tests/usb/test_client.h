// What the test client driver (UsbTestClient.dll) records of the stack's calls, shared
// with the tests through its exported GetTestClientProbe().
#pragma once
#include <atomic>
#include <ce/scheduler.h>
#include <mutex>
#include <string>
#include <thread>

#include <usbdi.h>

struct TestClientProbe {
  std::mutex mutex;
  ce::sched::Condition changed;

  // Set by the test before the plug.
  bool accept = true;
  bool holdAttach = false;  // attach waits until the test clears it

  // Recorded by USBDeviceAttach.
  int attachCalls = 0;
  bool attachReturned = false;
  std::thread::id attachThread;
  USB_HANDLE device = nullptr;
  LPCUSB_FUNCS funcs = nullptr;
  LPCUSB_INTERFACE firstInterface = nullptr;
  std::u16string clientName;
  USB_DRIVER_SETTINGS settings{};

  // Recorded by the notification routine.
  int notifications = 0;
  DWORD lastCode = 0;
  std::thread::id notifyThread;
  bool attachReturnedBeforeNotify = false;

  void reset() {
    std::lock_guard lock(mutex);
    accept = true;
    holdAttach = false;
    attachCalls = notifications = 0;
    attachReturned = attachReturnedBeforeNotify = false;
    attachThread = notifyThread = {};
    device = nullptr;
    funcs = nullptr;
    firstInterface = nullptr;
    clientName.clear();
    settings = {};
    lastCode = 0;
  }
};

using TestClientProbeFn = TestClientProbe* (*)();
