// Whether the device's screen has settled: the same windows and no drawing for a while.
#pragma once
#include <cstdint>
#include <string>

namespace ce::cesim {

// The top-level windows with their visibility and titles, to tell when the set changes.
std::string windowSignature();

// Waits (bounded by `deviceMs`) until the windows differ from `before` and then stay as
// they are, with no drawing, for 100 ms of device time. False on the bound.
bool waitForNewQuietScreen(const std::string& before, uint32_t deviceMs);

}  // namespace ce::cesim
