// A test's code on a thread of the device. The scheduler knows such a thread from its
// start, so a test that starts one runs the same way every time; a host thread it would
// only meet at its first platform call, at a moment the host decides. It is not one of the
// device's threads that the live counts see.
#pragma once
#include <ce/scheduler.h>
#include <windows.h>

#include <functional>
#include <mutex>
#include <optional>

class DeviceThread {
 public:
  explicit DeviceThread(std::function<void()> body)
      : thread_("test", THREAD_PRIORITY_NORMAL, std::move(body)) {}
  // Waits, on device time, until the body has returned; false when `deviceMs` passed first.
  bool join(DWORD deviceMs = INFINITE) { return thread_.join(deviceMs); }

 private:
  ce::sched::ServiceThread thread_;  // joins when it goes
};

// A result computed on a thread of the device, as std::async would on a host thread.
template <class T>
class DeviceAsync {
 public:
  explicit DeviceAsync(std::function<T()> body)
      : thread_([this, body = std::move(body)] { result_ = body(); }) {}
  // True once the result is there, within `deviceMs` of device time.
  bool ready(DWORD deviceMs) { return thread_.join(deviceMs); }
  T get() {
    thread_.join();
    return *result_;
  }

 private:
  std::optional<T> result_;
  DeviceThread thread_;  // last: its body writes result_
};

// A gate threads of the device wait at until the test opens it.
class DeviceGate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notifyAll();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    opened_.waitFor(lock, ce::sched::kForeverMs, {"a test's gate"}, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  ce::sched::Condition opened_;
  bool open_ = false;
};
