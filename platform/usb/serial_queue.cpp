/*
 * Runs posted tasks in order on one thread and counts them, so that callers can wait for a point
 * in one queue or for the whole stack to go idle. post raises the shared count before the task is
 * queued, and run lowers it after the task returns, so waitIdle sees no false zero in between.
 * drain notes how many tasks were posted and waits until as many are done.
 */
#include "usb/serial_queue.h"

namespace ce::usb {

void Activity::begin() {
  std::lock_guard lock(mutex_);
  ++busy_;
}

void Activity::end() {
  std::lock_guard lock(mutex_);
  if (--busy_ == 0) idle_.notifyAll();
}

bool Activity::waitIdle(uint32_t deviceMs) {
  std::unique_lock lock(mutex_);
  return idle_.waitFor(lock, deviceMs, {"the USB stack going idle"}, [&] { return busy_ == 0; });
}

SerialQueue::SerialQueue(Activity& activity, std::string name)
    : activity_(activity),
      thread_(std::move(name), ce::sched::kServicePriority, [this] { run(); }) {}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notifyAll();
  }
  thread_.join();
}

void SerialQueue::post(std::function<void()> task) {
  activity_.begin();
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  ++posted_;
  wake_.notifyOne();
}

void SerialQueue::drain() {
  std::unique_lock lock(mutex_);
  const uint64_t upTo = posted_;
  drained_.waitFor(lock, ce::sched::kForeverMs, {"a USB stack queue draining"},
                   [&] { return done_ >= upTo; });
}

void SerialQueue::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.waitFor(lock, ce::sched::kForeverMs, {"the USB stack's work"},
                  [&] { return stopping_ || !tasks_.empty(); });
    // Empty here means stopping_ is set; tasks still queued at destruction run first.
    if (tasks_.empty()) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    // Unlocked, so a task may post to its own queue.
    lock.unlock();
    task();
    activity_.end();
    lock.lock();
    ++done_;
    drained_.notifyAll();
  }
}

}  // namespace ce::usb
