// Waiting on the device clock for something to happen.
#pragma once
#include <cstdint>
#include <functional>

namespace ce::cesim {

// Polls `condition` every few ms of device time; false when `deviceMs` passed without it.
bool waitUntil(const std::function<bool()>& condition, uint32_t deviceMs);

}  // namespace ce::cesim
