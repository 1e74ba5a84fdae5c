// The colour scale of the accuracy pictures: its round top, its ticks, its colours.
#include <gtest/gtest.h>

#include <cmath>

#include "report/pictures/error_colours.h"

namespace ce::cesim {
namespace {

double luminance(Rgb c) {
  return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

TEST(ErrorColours, TopIsTheLargestErrorRoundedUpToAStep) {
  struct Case {
    double largest, top, step;
  };
  for (const Case& c : {Case{11.01, 12, 2}, Case{1.72, 2, 0.5}, Case{2.86, 3, 0.5},
                        Case{9.5, 10, 2}, Case{0.4, 1, 0.2}, Case{0, 1, 0.2}}) {
    ErrorColours colours(c.largest);
    EXPECT_NEAR(colours.top(), c.top, 1e-12) << c.largest;
    std::vector<double> ticks = colours.ticks();
    ASSERT_GE(ticks.size(), 2u) << c.largest;
    EXPECT_LE(ticks.size(), size_t(ErrorColours::kMostSteps + 1)) << c.largest;
    EXPECT_EQ(ticks.front(), 0);
    EXPECT_NEAR(ticks.back(), c.top, 1e-12) << c.largest;
    for (size_t k = 1; k < ticks.size(); ++k) EXPECT_NEAR(ticks[k] - ticks[k - 1], c.step, 1e-12);
  }
}

TEST(ErrorColours, GrowLighterWithTheErrorAndStopAtTheTop) {
  ErrorColours colours(3);
  double last = -1;
  for (int k = 0; k <= 30; ++k) {
    const double l = luminance(colours(k * 0.1));
    EXPECT_GT(l, last) << k * 0.1 << " px";
    last = l;
  }
  const Rgb top = colours(3), above = colours(30);
  EXPECT_EQ(top.r, above.r);
  EXPECT_EQ(top.g, above.g);
  EXPECT_EQ(top.b, above.b);
  // None at all is the scale's deep blue, the top its orange.
  EXPECT_GT(colours(0).b, 0.5);
  EXPECT_LT(colours(0).r, 0.1);
  EXPECT_GT(top.r, 0.95);
  EXPECT_LT(top.b, 0.3);
}

TEST(ErrorColours, TheSameErrorHasTheSameColourOnTheSameScale) {
  ErrorColours small(2.86), large(11.01);
  EXPECT_EQ(small(1.5).r, ErrorColours(2.9)(1.5).r);  // both run to 3
  EXPECT_LT(large(1.5).r, small(1.5).r);              // 1.5 of 12 is darker than of 3
}

}  // namespace
}  // namespace ce::cesim
