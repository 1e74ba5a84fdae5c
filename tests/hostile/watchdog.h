// Bounds every guarded stretch of a long test. A hang cannot be failed from inside the
// hanging thread, so when a stretch runs past its bound the watchdog writes the stretch's
// label (which carries the seed to replay) to stderr and ends the process.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace campaign {

class Watchdog {
 public:
  explicit Watchdog(std::chrono::steady_clock::duration bound);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Starts a stretch; the previous one, if any, ends.
  void arm(std::string label);
  void disarm();

 private:
  void watch();

  const std::chrono::steady_clock::duration bound_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  bool stopping_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::string label_;
  std::thread thread_;
};

}  // namespace campaign
