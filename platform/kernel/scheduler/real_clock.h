// The real clock: device time on host time, and how long a host wait may last.
#pragma once
#include <chrono>

namespace ce::clock {

// Device ms on the real clock, whatever the clock in use.
double realNowMs();

// How long to block for the next part of a wait with `deviceMs` of device time left: the
// host equivalent, but at most 20 ms, so that a speed change takes effect during the wait.
std::chrono::steady_clock::duration hostSlice(double deviceMs);

}  // namespace ce::clock
