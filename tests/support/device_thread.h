// A test's code on a thread of the device. The scheduler knows a platform thread from its
// start, so a test that starts one runs the same way every time; a host thread it would
// only meet at its first platform call, at a moment the host decides.
#pragma once
#include <windows.h>

#include <functional>

class DeviceThread {
 public:
  explicit DeviceThread(std::function<void()> body);
  ~DeviceThread();  // joins
  DeviceThread(const DeviceThread&) = delete;
  DeviceThread& operator=(const DeviceThread&) = delete;

  // Waits, on device time, until the body has returned.
  void join();
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};
