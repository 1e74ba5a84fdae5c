// Device time runs `speed` times faster than host time. A speed change re-anchors the clock
// at the current device time, so device time never jumps.
#include <ce/clock.h>

#include <mutex>
#include <thread>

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

double nowMsPrecise() {
  State& s = state();
  std::lock_guard guard(s.lock);
  return deviceMsAt(s, Host::now());
}

uint32_t nowMs() {
  return static_cast<uint32_t>(static_cast<uint64_t>(nowMsPrecise()));
}

void setSpeed(double newSpeed) {
  if (!(newSpeed > 0)) return;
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

std::chrono::steady_clock::duration hostDuration(uint32_t deviceMs) {
  std::chrono::duration<double, std::milli> host(deviceMs / speed());
  return std::chrono::duration_cast<Host::duration>(host);
}

std::chrono::steady_clock::duration hostSlice(double deviceMs) {
  std::chrono::duration<double, std::milli> host(deviceMs / speed());
  return std::min<Host::duration>(std::chrono::duration_cast<Host::duration>(host),
                                  std::chrono::milliseconds(20));
}

void sleepMs(uint32_t deviceMs) {
  double end = nowMsPrecise() + deviceMs;
  for (double left = deviceMs; left > 0; left = end - nowMsPrecise()) {
    std::this_thread::sleep_for(hostSlice(left));
  }
}

}  // namespace ce::clock
