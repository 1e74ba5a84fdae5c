// The calibration desktop tools use: screen = A * raw + b, fitted by least squares.
#pragma once
#include <optional>
#include <span>

namespace ce::cesim {

struct Point2 {
  double x = 0;
  double y = 0;
};

// One calibration sample: what the panel read where the screen position was touched.
struct AffineSample {
  Point2 raw;
  Point2 screen;
};

struct AffineMap {
  double a[2][2] = {{0, 0}, {0, 0}};  // screen per raw unit
  double b[2] = {0, 0};               // screen offset

  Point2 operator()(Point2 raw) const {
    return {a[0][0] * raw.x + a[0][1] * raw.y + b[0], a[1][0] * raw.x + a[1][1] * raw.y + b[1]};
  }
};

// The least-squares fit over every sample; nullopt when the raw readings do not span a
// plane (fewer than three, or all on one line).
std::optional<AffineMap> fitAffine(std::span<const AffineSample> samples);

}  // namespace ce::cesim
