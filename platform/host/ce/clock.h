// The device clock: every wait, sleep, timer and tick count of the platform runs on it.
// Device time passes `speed` times faster than host time; order and ratios are kept.
#pragma once
#include <chrono>
#include <cstdint>

namespace ce::clock {

// Milliseconds of device time since the platform started (GetTickCount).
uint32_t nowMs();
// Device time as a finer figure, for latency measurements.
double nowMsPrecise();

void setSpeed(double speed);  // > 0; 1 is real time
double speed();

// The host duration that covers `deviceMs` of device time at the current speed.
std::chrono::steady_clock::duration hostDuration(uint32_t deviceMs);

// How long to block for the next part of a wait with `deviceMs` of device time left: the
// host equivalent, but at most 20 ms, so that a speed change takes effect during the wait.
std::chrono::steady_clock::duration hostSlice(double deviceMs);

// Block the calling host thread for `deviceMs` of device time.
void sleepMs(uint32_t deviceMs);

}  // namespace ce::clock
