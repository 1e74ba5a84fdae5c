// Device time runs `speed` times faster than host time on the real clock. A speed change
// re-anchors the clock at the current device time, so device time never jumps.
#include <ce/clock.h>
#include <ce/scheduler.h>

#include <algorithm>
#include <mutex>

#include "kernel/scheduler/real_clock.h"

namespace ce::clock {
namespace {

using Host = std::chrono::steady_clock;

struct State {
  std::mutex lock;
  Host::time_point anchor = Host::now();
  double anchorDeviceMs = 0;
  double speed = 1;
};

State& state() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static State& s = *new State;
  return s;
}

double deviceMsAt(const State& s, Host::time_point t) {
  std::chrono::duration<double, std::milli> hostMs = t - s.anchor;
  return s.anchorDeviceMs + hostMs.count() * s.speed;
}

}  // namespace

double realNowMs() {
  State& s = state();
  std::lock_guard guard(s.lock);
  return deviceMsAt(s, Host::now());
}

double nowMsPrecise() {
  return static_cast<double>(ce::sched::nowUs()) / 1000;
}

int64_t uptimeMs() {
  return ce::sched::nowUs() / 1000;
}

uint32_t nowMs() {
  return static_cast<uint32_t>(static_cast<uint64_t>(uptimeMs()));
}

void setSpeed(double newSpeed) {
  if (!(newSpeed >= kMinSpeed && newSpeed <= kMaxSpeed)) return;
  State& s = state();
  std::lock_guard guard(s.lock);
  Host::time_point now = Host::now();
  s.anchorDeviceMs = deviceMsAt(s, now);
  s.anchor = now;
  s.speed = newSpeed;
}

double speed() {
  State& s = state();
  std::lock_guard guard(s.lock);
  return s.speed;
}

std::chrono::steady_clock::duration hostSlice(double deviceMs) {
  // In double first: a long wait at a low speed does not overflow the host duration.
  const double hostMs = std::clamp(deviceMs / speed(), 0.0, 20.0);
  return std::chrono::duration_cast<Host::duration>(
      std::chrono::duration<double, std::milli>(hostMs));
}

}  // namespace ce::clock
