// Waiting on a condition variable for a span of device time.
#pragma once
#include <ce/clock.h>

#include <condition_variable>
#include <mutex>

#include <windows.h>

namespace ce::kernel {

// True when `done()` held before `deviceMs` (INFINITE: no limit) of device time passed.
template <class Done>
bool waitDeviceMs(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD deviceMs,
                  Done done) {
  if (deviceMs == INFINITE) {
    cv.wait(lock, done);
    return true;
  }
  double deadline = ce::clock::nowMsPrecise() + deviceMs;
  while (!done()) {
    double left = deadline - ce::clock::nowMsPrecise();
    if (left <= 0) return false;
    cv.wait_for(lock, ce::clock::hostSlice(left));
  }
  return true;
}

}  // namespace ce::kernel
