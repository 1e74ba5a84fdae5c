// A host thread that runs posted tasks one after the other. All queues of the stack share
// one activity count, so waitIdle can tell when nothing is queued or running anywhere.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ce::usb {

class Activity {
 public:
  void begin();
  void end();
  // Until nothing is queued or running; false after `deviceMs` of device time.
  bool waitIdle(uint32_t deviceMs);

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int64_t busy_ = 0;
};

class SerialQueue {
 public:
  explicit SerialQueue(Activity& activity);
  ~SerialQueue();  // runs what is queued, then ends the thread
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void post(std::function<void()> task);
  // Blocks until every task posted before this call has run (not from the queue's thread).
  void drain();
  bool onThisThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void run();

  Activity& activity_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace ce::usb
