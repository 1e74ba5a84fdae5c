// The device clock: every wait, sleep, timer and tick count of the platform runs on it.
// On the virtual clock it is the scheduler's; on the real clock device time passes `speed`
// times faster than host time (see ce/scheduler.h).
#pragma once
#include <cstdint>

namespace ce::clock {

// Milliseconds of device time since the platform started, as CE's tick count: a DWORD that
// wraps after 49.7 days (GetTickCount). Compare two of them by their difference.
uint32_t nowMs();
// The same time without the wrap, for what schedules or waits on it.
int64_t uptimeMs();
// Device time as a finer figure, for latency measurements.
double nowMsPrecise();

// The real clock's speeds at which the host keeps up with the device's fastest timers (the
// controller's 1 kHz reports) and a wait's host duration cannot overflow.
constexpr double kMinSpeed = 0.1;
constexpr double kMaxSpeed = 20;

// Real clock only: device time passes `speed` times faster than host time, re-anchored at
// the current device time so that it never jumps.
void setSpeed(double speed);
double speed();

}  // namespace ce::clock
