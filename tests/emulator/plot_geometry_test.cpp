// Where screen pixels and raw readings land in a picture, and the round numbers of its
// scales.
#include <gtest/gtest.h>

#include "report/pictures/plot_geometry.h"

namespace ce::cesim {
namespace {

void expectAt(Point2 p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

TEST(PlotMapping, PutsTheScreensCornersOnTheOutlineAndKeepsYDownward) {
  const PlotMapping map({0, 0, 640, 480}, {48, 124, 480, 360});
  expectAt(map({0, 0}), 48, 124);
  expectAt(map({640, 480}), 528, 484);
  expectAt(map({320.5, 240.5}), 48 + 320.5 * 0.75, 124 + 240.5 * 0.75);
}

TEST(PlotMapping, MapsTheRawPlaneOntoItsSquare) {
  const PlotMapping map({0, 0, 4095, 4095}, {72, 108, 480, 480});
  expectAt(map({0, 4095}), 72, 588);  // raw y 4095 at the bottom: down the screen
  expectAt(map({4095 / 2.0, 4095 / 4.0}), 312, 228);
}

TEST(ScaleStep, TakesTheSmallestRoundStepWithinTheStepsAllowed) {
  struct Case {
    double largest;
    int most;
    double step;
  };
  for (const Case& c : {Case{11.01, 6, 2}, Case{12, 6, 2}, Case{12.01, 6, 5}, Case{1.72, 6, 0.5},
                        Case{2.86, 6, 0.5}, Case{1, 6, 0.2}, Case{0.3, 3, 0.1}, Case{9.5, 6, 2},
                        Case{600, 6, 100}}) {
    EXPECT_NEAR(scaleStep(c.largest, c.most), c.step, 1e-12) << c.largest << " in " << c.most;
  }
}

TEST(Magnification, DrawsTheLargestErrorWithinItsShareOfTheSpacing) {
  struct Case {
    double largest, spacing, share;
    int most, factor;
  };
  for (const Case& c : {
           Case{11.02, 54, 2.0 / 3, 100, 3},   // 3.27 fits
           Case{2.86, 54, 2.0 / 3, 100, 10},   // 12.6
           Case{9.5, 54, 2.0 / 3, 100, 3},     // 3.8
           Case{0.7, 432, 2.0 / 3, 100, 100},  // 411: at most 100
           Case{50, 54, 2.0 / 3, 100, 1},      // never below true size
           Case{12, 830, 0.5, 10, 10},         // 34.6, but at most 10
           Case{50, 780, 0.5, 10, 5},          // 7.8
           Case{0, 54, 0.5, 10, 10},           // nothing to draw: the largest allowed
       }) {
    const int factor = magnification(c.largest, c.spacing, c.share, c.most);
    EXPECT_EQ(factor, c.factor) << c.largest << " on " << c.spacing;
    if (factor > 1 && c.largest > 0) {
      EXPECT_LE(factor * c.largest, c.share * c.spacing);
    }
  }
}

TEST(Magnified, StretchesTheOffsetFromItsStart) {
  expectAt(magnified({10, 20}, {11, 19.5}, 20), 30, 10);
  expectAt(magnified({10, 20}, {11, 19.5}, 1), 11, 19.5);
}

}  // namespace
}  // namespace ce::cesim
