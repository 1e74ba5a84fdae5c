// The desktop window's title: the plugged controller and the device time.
#pragma once
#include <cstdint>
#include <string>

#include "machine/controller.h"

namespace ce::cesim {

// "cesim - 7643/1 typical - 0:12" or "cesim - no controller - 0:12".
std::string windowTitle(const Controller& controller, uint32_t deviceMs);

}  // namespace ce::cesim
