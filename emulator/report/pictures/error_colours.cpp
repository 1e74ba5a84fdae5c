/*
 * Turns an error into a colour on a scale whose top is a whole number of round steps. The
 * constructor fixes step and top, and the colours and the ticks both derive from them.
 */
#include "report/pictures/error_colours.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "report/pictures/plot_geometry.h"

namespace ce::cesim {
namespace {

// A perceptually even ramp, without its palest end, which white would swallow.
constexpr std::array<Rgb, 5> kStops{{{13 / 255.0, 8 / 255.0, 135 / 255.0},
                                     {106 / 255.0, 0 / 255.0, 168 / 255.0},
                                     {177 / 255.0, 42 / 255.0, 144 / 255.0},
                                     {225 / 255.0, 100 / 255.0, 98 / 255.0},
                                     {252 / 255.0, 166 / 255.0, 54 / 255.0}}};

}  // namespace

// step_ is declared before top_, so it is ready when top_ uses it. A largest error of 2.4 gives
// step 0.5 and top 2.5; 0 gives 0.2 and 1.
ErrorColours::ErrorColours(double largest)
    : step_(scaleStep(std::max(largest, kSmallestTop), kMostSteps)),
      top_(step_ * std::ceil(std::max(largest, kSmallestTop) / step_ - 1e-9)) {}

Rgb ErrorColours::operator()(double error) const {
  const double f = std::clamp(error / top_, 0.0, 1.0) * (kStops.size() - 1);
  // Stops one short of the last colour so that i + 1 exists; at the top, i is 3 and t is 1.
  const size_t i = std::min(static_cast<size_t>(f), kStops.size() - 2);
  const double t = f - i;
  const Rgb& a = kStops[i];
  const Rgb& b = kStops[i + 1];
  return {a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b)};
}

std::vector<double> ErrorColours::ticks() const {
  std::vector<double> ticks;
  // Rounded, as the quotient may fall just under a whole number and truncation would lose the top
  // tick.
  const int steps = static_cast<int>(std::lround(top_ / step_));
  for (int k = 0; k <= steps; ++k) ticks.push_back(step_ * k);
  return ticks;
}

}  // namespace ce::cesim
