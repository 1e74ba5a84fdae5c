// The affine reference's least-squares fit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "report/affine_fit.h"

namespace ce::cesim {
namespace {

// Raw readings on a 3 x 3 grid, like the nine calibration targets.
std::vector<Point2> nineReadings() {
  std::vector<Point2> raw;
  for (double y : {340.0, 2000.0, 3660.0}) {
    for (double x : {360.0, 2040.0, 3750.0}) raw.push_back({x, y});
  }
  return raw;
}

TEST(AffineFit, RecoversAnAffineMapExactly) {
  AffineMap truth;
  truth.a[0][0] = 0.17;
  truth.a[0][1] = -0.003;
  truth.a[1][0] = 0.0015;
  truth.a[1][1] = 0.13;
  truth.b[0] = -29;
  truth.b[1] = -25;
  std::vector<AffineSample> samples;
  // The screen points come from the map itself, so the fit can match every sample and has to
  // return the same six coefficients.
  for (Point2 raw : nineReadings()) samples.push_back({raw, truth(raw)});
  std::optional<AffineMap> fit = fitAffine(samples);
  ASSERT_TRUE(fit);
  for (int r = 0; r < 2; ++r) {
    EXPECT_NEAR(fit->b[r], truth.b[r], 1e-9);
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(fit->a[r][c], truth.a[r][c], 1e-12);
  }
}

// Least squares: the residuals sum to zero and are orthogonal to both raw coordinates.
TEST(AffineFit, LeavesResidualsOrthogonalToTheReadingsOfAWarpedSet) {
  std::vector<AffineSample> samples;
  for (Point2 raw : nineReadings()) {
    const double u = raw.x / 4096, v = raw.y / 4096;
    // The squared term and the u * v term cannot be matched by any affine map, so residuals must
    // remain.
    samples.push_back({raw, {640 * u + 30 * (u - 0.5) * (u - 0.5), 480 * v - 20 * u * v}});
  }
  std::optional<AffineMap> fit = fitAffine(samples);
  ASSERT_TRUE(fit);
  double sum[2] = {0, 0}, byX[2] = {0, 0}, byY[2] = {0, 0}, squares = 0;
  for (const AffineSample& s : samples) {
    Point2 p = (*fit)(s.raw);
    const double r[2] = {p.x - s.screen.x, p.y - s.screen.y};
    for (int axis = 0; axis < 2; ++axis) {
      // With three unknowns per axis, the squared error is least where these three sums are zero:
      // one for the offset and one for each raw coordinate.
      sum[axis] += r[axis];
      byX[axis] += r[axis] * s.raw.x;
      byY[axis] += r[axis] * s.raw.y;
    }
    squares += r[0] * r[0] + r[1] * r[1];
  }
  EXPECT_GT(squares, 1.0);  // the set is not affine
  for (int axis = 0; axis < 2; ++axis) {
    EXPECT_NEAR(sum[axis], 0, 1e-9);
    // Looser than for the plain sum, as each residual is multiplied by a reading of up to 3750 and
    // rounding grows with it.
    EXPECT_NEAR(byX[axis], 0, 1e-5);
    EXPECT_NEAR(byY[axis], 0, 1e-5);
  }
}

TEST(AffineFit, RefusesReadingsThatDoNotSpanAPlane) {
  std::vector<AffineSample> line;
  // All nine readings step by (400, 300) along one line, so many different maps fit them equally
  // well.
  for (int i = 0; i < 9; ++i) line.push_back({{100.0 + 400 * i, 200.0 + 300 * i}, {10.0 * i, 0}});
  EXPECT_FALSE(fitAffine(line));
  // Two readings cannot fix the three unknowns of an axis.
  std::vector<AffineSample> two{{{0, 0}, {0, 0}}, {{100, 0}, {10, 0}}};
  EXPECT_FALSE(fitAffine(two));
  // Nine samples are enough by count, but they are one point repeated.
  std::vector<AffineSample> same(9, AffineSample{{2000, 2000}, {320, 240}});
  EXPECT_FALSE(fitAffine(same));
}

}  // namespace
}  // namespace ce::cesim
