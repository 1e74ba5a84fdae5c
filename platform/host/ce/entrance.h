// What comes into the device from outside it (a person's pen and keys, the lines typed at a
// console) comes in through an Entrance, at a moment the device's own run fixes: when no
// device thread is ready to run and the entrance's device thread waits for it. So on the
// virtual clock the device time it came in at says where in the run it came, and a replay
// that brings it in at that device time repeats the run exactly.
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

struct Entry {
  int64_t us = 0;    // the device time it came in at
  uint64_t tag = 0;  // given with the knock
};

class Entrance {
 public:
  // `name` is for the reports of what the device's threads wait on.
  explicit Entrance(const std::string& name);
  ~Entrance();
  Entrance(const Entrance&) = delete;
  Entrance& operator=(const Entrance&) = delete;

  // While open, something may knock from outside at any time: a line that waits for the
  // device to change does not take the device for idle while this entrance's thread waits.
  void open();
  void close();

  // From any thread: something is at the door. It comes in at the device time that host
  // time stands for then (virtual clock), or later if the device gets there later; on the
  // real clock at once.
  void knock(uint64_t tag);
  // It comes in at device time `us` (at once if that has passed). Of knocks due at one
  // device time the one of the lower `order` comes first, and both before a deadline of the
  // device due at that time (a timer, a sleep's end): so `at 5.000000` meets the device as
  // it was at 5 s, whatever falls due on the second.
  void knockAt(int64_t us, uint64_t order, uint64_t tag);

  // The entrance's device thread: blocks until a knock has come in.
  Entry take();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace ce::sched
