// A device thread that runs posted tasks one after the other. All queues of the stack share
// one activity count, so waitIdle can tell when nothing is queued or running anywhere.
#pragma once
#include <ce/scheduler.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "usb/inline_task.h"

namespace ce::usb {

class Activity {
 public:
  void begin();
  void end();
  // Until nothing is queued or running; false after `deviceMs` of device time.
  bool waitIdle(uint32_t deviceMs);

 private:
  std::mutex mutex_;
  ce::sched::Condition idle_;
  std::atomic<int64_t> busy_{0};
  std::atomic<int> waiting_{0};  // in waitIdle: with none, the end of a task notifies nobody
};

class SerialQueue {
 public:
  SerialQueue(Activity& activity, std::string name);
  ~SerialQueue();  // runs what is queued, then ends the thread
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // A task that only moves the stack's own data (never calls a client, never blocks) may
  // run wherever the processor is when the queue's thread is given it (ce::sched::Resume).
  enum class Blocking { may, never };
  void post(InlineTask task, Blocking blocking = Blocking::may);
  // Blocks until every task posted before this call has run (not from the queue's thread).
  void drain();
  bool onThisThread() const { return thread_.isCurrent(); }

 private:
  struct Task {
    InlineTask run;
    Blocking blocking;
  };
  void run();
  bool resume();
  // Under mutex_, released meanwhile: runs the first task.
  void runFirst(std::unique_lock<std::mutex>& lock);
  bool nothingQueued() const { return firstTask_ == tasks_.size(); }
  Task takeFirst();

  Activity& activity_;
  std::mutex mutex_;
  ce::sched::Condition wake_;
  ce::sched::Condition drained_;
  int draining_ = 0;  // in drain: with none, a task's end notifies nobody
  // Queued from tasks_[firstTask_] on. A vector that keeps its room when the queue runs
  // empty, as it does between a stack's transfers: a post then takes nothing from the heap.
  std::vector<Task> tasks_;
  size_t firstTask_ = 0;
  uint64_t posted_ = 0;
  uint64_t done_ = 0;
  bool stopping_ = false;
  ce::sched::ServiceThread thread_;  // last: it starts once everything else is there
};

}  // namespace ce::usb
