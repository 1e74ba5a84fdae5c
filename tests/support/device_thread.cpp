#include "device_thread.h"

#include <memory>

namespace {

// The body is freed also when the thread is terminated and unwinds.
DWORD WINAPI runBody(LPVOID parameter) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
  (*body)();
  return 0;
}

}  // namespace

DeviceThread::DeviceThread(std::function<void()> body)
    : handle_(CreateThread(nullptr, 0, runBody, new std::function<void()>(std::move(body)), 0,
                           nullptr)) {}

DeviceThread::~DeviceThread() {
  join();
}

void DeviceThread::join() {
  if (!handle_) return;
  WaitForSingleObject(handle_, INFINITE);
  CloseHandle(handle_);
  handle_ = nullptr;
}
