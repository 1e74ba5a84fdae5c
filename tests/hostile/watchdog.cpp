/*
 * One background thread sleeps on a condition variable while arm, disarm and the destructor change
 * the shared state under the mutex and then wake it. If the deadline it slept on passes while
 * still in force, the process aborts.
 */
#include "watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace campaign {

Watchdog::Watchdog(std::chrono::steady_clock::duration bound)
    : bound_(bound), thread_([this] { watch(); }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void Watchdog::arm(std::string label) {
  {
    std::lock_guard lock(mutex_);
    armed_ = true;
    label_ = std::move(label);
    deadline_ = std::chrono::steady_clock::now() + bound_;
  }
  changed_.notify_all();
}

void Watchdog::disarm() {
  {
    std::lock_guard lock(mutex_);
    armed_ = false;
  }
  changed_.notify_all();
}

void Watchdog::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!armed_) {
      changed_.wait(lock);
      continue;
    }
    const auto deadline = deadline_;
    // Another thread can arm a new stretch between the timeout and regaining the lock; comparing
    // deadlines makes the loop wait again instead of aborting.
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && armed_ &&
        deadline_ == deadline) {
      std::fprintf(stderr, "watchdog: %s did not finish within its bound\n", label_.c_str());
      std::fflush(stderr);
      std::abort();
    }
  }
}

}  // namespace campaign
