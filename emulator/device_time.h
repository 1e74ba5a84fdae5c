// Waiting on the device clock for something to happen.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

namespace ce::cesim {

// Polls `condition` every few ms of device time; false when `deviceMs` passed without it
// and, where a window has to come or go, at least `hostFloor` of host time: a program
// starting or a window painting is host work, which a high --speed makes look slow.
bool waitUntil(const std::function<bool()>& condition, uint32_t deviceMs,
               std::chrono::milliseconds hostFloor = std::chrono::milliseconds(0));

// Whether an `expect` holds: now, or within a grace of 1000 ms of device time and at least
// 250 ms of host time. At a high --speed the host's own work (a file synced, a module
// loaded) takes much device time, so what a line just started may still be on its way.
bool holdsWithinGrace(const std::function<bool()>& condition);

}  // namespace ce::cesim
