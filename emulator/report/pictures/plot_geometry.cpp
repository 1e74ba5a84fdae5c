/*
 * Maps points between rectangles and picks round numbers for scales and line magnification.
 */
#include "report/pictures/plot_geometry.h"

#include <cmath>

namespace ce::cesim {

// Each axis has its own scale, so the source rectangle needs a width and height other than 0.
PlotMapping::PlotMapping(Rect from, Rect to)
    : from_(from), to_(to), scaleX_(to.width / from.width), scaleY_(to.height / from.height) {}

Point2 PlotMapping::operator()(Point2 p) const {
  return {to_.x + (p.x - from_.x) * scaleX_, to_.y + (p.y - from_.y) * scaleY_};
}

double scaleStep(double largest, int most) {
  double step = std::pow(10.0, std::floor(std::log10(largest / most)));
  // A hair of tolerance: 0.3 / 0.1 is 2.9999999999999996.
  for (double factor : {1.0, 2.0, 5.0}) {
    // For 2.4 in at most 6 steps, 0.1 and 0.2 need too many and 0.5 needs 5.
    if (std::ceil(largest / (factor * step) - 1e-9) <= most) return factor * step;
  }
  return 10 * step;
}

int magnification(double largest, double spacing, double share, int most) {
  // No error fits at every factor, and this avoids dividing by 0.
  if (!(largest > 0)) return most;
  const double fits = share * spacing / largest;
  int best = 1;
  for (int power = 1; power <= most; power *= 10) {
    for (int step : {1, 2, 3, 5}) {
      const int factor = step * power;
      if (factor <= most && factor <= fits) best = factor;
    }
  }
  return best;
}

}  // namespace ce::cesim
