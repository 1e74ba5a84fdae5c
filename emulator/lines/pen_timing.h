// How long the pen lines give the controller and the driver after a lift.
#pragma once
#include <cstdint>

namespace ce::cesim {

// Two report periods: the lift's report reaches the driver and becomes pointer events
// before the next line looks.
constexpr uint32_t kLiftSettleMs = 20;

}  // namespace ce::cesim
