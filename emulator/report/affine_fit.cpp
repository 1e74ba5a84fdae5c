#include "report/affine_fit.h"

namespace ce::cesim {

std::optional<AffineMap> fitAffine(std::span<const AffineSample> samples) {
  if (samples.size() < 3) return std::nullopt;
  // Centred on the mean reading, the normal equations separate: the offset follows from the
  // means, the 2 x 2 part from the covariances.
  Point2 rawMean, screenMean;
  for (const AffineSample& s : samples) {
    rawMean.x += s.raw.x / samples.size();
    rawMean.y += s.raw.y / samples.size();
    screenMean.x += s.screen.x / samples.size();
    screenMean.y += s.screen.y / samples.size();
  }
  double sxx = 0, sxy = 0, syy = 0;       // raw covariances
  double cx[2] = {0, 0}, cy[2] = {0, 0};  // raw x and raw y against screen x and y
  for (const AffineSample& s : samples) {
    const double dx = s.raw.x - rawMean.x, dy = s.raw.y - rawMean.y;
    const double ds[2] = {s.screen.x - screenMean.x, s.screen.y - screenMean.y};
    sxx += dx * dx;
    sxy += dx * dy;
    syy += dy * dy;
    for (int axis = 0; axis < 2; ++axis) {
      cx[axis] += dx * ds[axis];
      cy[axis] += dy * ds[axis];
    }
  }
  const double det = sxx * syy - sxy * sxy;
  // 1 - correlation^2 of the readings: zero when they lie on one line.
  if (!(det > 1e-12 * sxx * syy)) return std::nullopt;
  AffineMap map;
  for (int axis = 0; axis < 2; ++axis) {
    map.a[axis][0] = (cx[axis] * syy - cy[axis] * sxy) / det;
    map.a[axis][1] = (cy[axis] * sxx - cx[axis] * sxy) / det;
  }
  map.b[0] = screenMean.x - map.a[0][0] * rawMean.x - map.a[0][1] * rawMean.y;
  map.b[1] = screenMean.y - map.a[1][0] * rawMean.x - map.a[1][1] * rawMean.y;
  return map;
}

}  // namespace ce::cesim
