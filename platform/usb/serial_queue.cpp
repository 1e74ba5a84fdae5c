#include "usb/serial_queue.h"

namespace ce::usb {

namespace {
constexpr ce::sched::WaitLabel kWorkLabel{"the USB stack's work"};
constexpr size_t kCompactAfter = 64;
}  // namespace

// No lock for a task's begin and end while nobody waits. A waiter counts itself before it
// looks at busy_; a task's end looks at waiting_ after it lowered busy_. Of these
// sequentially consistent steps one sees the other: the waiter finds the stack idle, or the
// end takes the lock, which the waiter holds until its wait began, and notifies it.
void Activity::begin() {
  ++busy_;
}

void Activity::end() {
  if (--busy_ == 0 && waiting_ > 0) {
    std::lock_guard lock(mutex_);
    idle_.notifyAll();
  }
}

bool Activity::waitIdle(uint32_t deviceMs) {
  std::unique_lock lock(mutex_);
  ++waiting_;
  const bool idle =
      idle_.waitFor(lock, deviceMs, {"the USB stack going idle"}, [&] { return busy_ == 0; });
  --waiting_;
  return idle;
}

SerialQueue::SerialQueue(Activity& activity, std::string name)
    : activity_(activity),
      thread_(std::move(name), ce::sched::kServicePriority, [this] { run(); },
              {&wake_, [this] { return resume(); }}) {}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notifyAll();
  }
  thread_.join();
}

void SerialQueue::post(InlineTask task, Blocking blocking) {
  activity_.begin();
  std::lock_guard lock(mutex_);
  tasks_.push_back({std::move(task), blocking});
  ++posted_;
  wake_.notifyOne();
}

void SerialQueue::drain() {
  std::unique_lock lock(mutex_);
  const uint64_t upTo = posted_;
  ++draining_;
  drained_.waitFor(lock, ce::sched::kForeverMs, {"a USB stack queue draining"},
                   [&] { return done_ >= upTo; });
  --draining_;
}

void SerialQueue::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.waitFor(lock, ce::sched::kForeverMs, kWorkLabel,
                  [&] { return stopping_ || !nothingQueued(); });
    if (nothingQueued()) return;
    runFirst(lock);
  }
}

// Goes on as run() would, as long as the tasks never block.
bool SerialQueue::resume() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!stopping_ && nothingQueued()) return wake_.park(lock, ce::sched::kForever, kWorkLabel);
    if (nothingQueued() || tasks_[firstTask_].blocking != Blocking::never) return false;
    runFirst(lock);
  }
}

SerialQueue::Task SerialQueue::takeFirst() {
  Task task = std::move(tasks_[firstTask_++]);
  if (nothingQueued()) {
    tasks_.clear();
    firstTask_ = 0;
  } else if (firstTask_ >= kCompactAfter && 2 * firstTask_ >= tasks_.size()) {
    // A queue that never runs empty drops the entries it ran now and then.
    tasks_.erase(tasks_.begin(), tasks_.begin() + static_cast<std::ptrdiff_t>(firstTask_));
    firstTask_ = 0;
  }
  return task;
}

void SerialQueue::runFirst(std::unique_lock<std::mutex>& lock) {
  Task task = takeFirst();
  lock.unlock();
  task.run();
  activity_.end();
  lock.lock();
  ++done_;
  if (draining_) drained_.notifyAll();
}

}  // namespace ce::usb
