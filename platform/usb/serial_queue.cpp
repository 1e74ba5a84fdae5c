#include "usb/serial_queue.h"

#include <future>

#include <ce/clock.h>

namespace ce::usb {

void Activity::begin() {
  std::lock_guard lock(mutex_);
  ++busy_;
}

void Activity::end() {
  std::lock_guard lock(mutex_);
  if (--busy_ == 0) idle_.notify_all();
}

bool Activity::waitIdle(uint32_t deviceMs) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, ce::clock::hostDuration(deviceMs), [&] { return busy_ == 0; });
}

SerialQueue::SerialQueue(Activity& activity) : activity_(activity), thread_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SerialQueue::post(std::function<void()> task) {
  activity_.begin();
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void SerialQueue::drain() {
  std::promise<void> done;
  auto future = done.get_future();
  post([&done] { done.set_value(); });
  future.wait();
}

void SerialQueue::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    activity_.end();
  }
}

}  // namespace ce::usb
