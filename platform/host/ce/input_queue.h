// What comes into the device from outside it (a person's pen and keys, the lines typed at a
// console) is posted to an InputQueue and delivered at a moment the device's own run fixes:
// when no device thread is ready to run and the queue's device thread waits on it. So on the
// virtual clock the device time it was delivered at says where in the run it came, and a
// replay that posts it for that device time repeats the run exactly.
//
// Live sessions pace the virtual clock to the host: while no device thread is ready,
// device time goes on to the next deadline no faster than host time (times the speed).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace ce::sched {

// Virtual clock, before the first device thread: from now on device time follows host time
// times `speed` while the device is idle. Nothing on the real clock.
void paceToHost(double speed);
// The device time, in microseconds, that host time stands for now: with pacing the time an
// idle device has reached or is waiting to reach; without it, nowUs().
int64_t hostDeviceTimeUs();

struct PostedInput {
  int64_t us = 0;    // the device time it was delivered at
  uint64_t tag = 0;  // given with the post
};

class InputQueue {
 public:
  // `name` is for the reports of what the device's threads wait on.
  explicit InputQueue(const std::string& name);
  ~InputQueue();
  InputQueue(const InputQueue&) = delete;
  InputQueue& operator=(const InputQueue&) = delete;

  // While open, input may be posted from outside at any time: a line that waits for the
  // device to change does not take the device for idle while this queue's thread waits.
  void open();
  void close();

  // From any thread: input from outside. It is delivered at the device time that host time
  // stands for then (virtual clock), or later if the device gets there later; on the real
  // clock at once.
  void post(uint64_t tag);
  // Delivered at device time `us` (at once if that has passed). Of inputs due at one device
  // time the one of the lower `order` comes first, and both before a deadline of the device
  // due at that time (a timer, a sleep's end): so `at 5.000000` meets the device as it was
  // at 5 s, whatever falls due on the second.
  void postAt(int64_t us, uint64_t order, uint64_t tag);

  // The queue's device thread: blocks until an input has been delivered to it.
  PostedInput wait();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace ce::sched
