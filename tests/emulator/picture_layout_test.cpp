// Where the parts of the pictures go, and the scales an accuracy picture shares between
// its panels.
#include <gtest/gtest.h>

#include <algorithm>

#include "report/pictures/accuracy_scales.h"
#include "report/pictures/picture_layout.h"

namespace ce::cesim {
namespace {

// Shared edges count as inside. The right and bottom edges are sums, so they get a small allowance
// for rounding.
bool inside(Rect inner, Rect outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() + 1e-9 &&
         inner.bottom() <= outer.bottom() + 1e-9;
}

struct Screen {
  int width, height, panels;
};

class AccuracyLayoutOf : public testing::TestWithParam<Screen> {};

// The longer side of a screen is drawn kScreenSide long and the other follows from the shape: for
// 640x480 the height is three quarters of the width. Each screen must fit its panel with the
// gutter around it, each panel the picture, and neighbouring panels may not touch.
TEST_P(AccuracyLayoutOf, HoldsEachScreenInItsShapeWithRoomAroundAndTheLegendBelow) {
  const Screen s = GetParam();
  const AccuracyLayout layout = accuracyLayout(s.width, s.height, s.panels);
  const Rect picture{0, 0, double(layout.width), double(layout.height)};
  ASSERT_EQ(layout.screens.size(), size_t(s.panels));
  ASSERT_EQ(layout.panels.size(), size_t(s.panels));
  for (int k = 0; k < s.panels; ++k) {
    const Rect screen = layout.screens[k];
    EXPECT_NEAR(screen.width / screen.height, double(s.width) / s.height, 1e-9);
    EXPECT_NEAR(std::max(screen.width, screen.height), kScreenSide, 1e-9);
    EXPECT_TRUE(inside(screen.grown(kScreenGutter), layout.panels[k]));
    EXPECT_TRUE(inside(layout.panels[k], picture));
    EXPECT_LE(layout.panels[k].bottom(), layout.legend.y);
    if (k > 0) {
      EXPECT_LT(layout.panels[k - 1].right(), layout.panels[k].x);
    }
  }
  EXPECT_TRUE(inside(layout.legend, picture));
  EXPECT_GE(layout.panels[0].y, kPictureMargin + kTitleHeight);
}

// The extreme shapes, 64 to 1 either way, test the side that nearly vanishes. The last argument
// names the cases, such as 640x480_2, because gtest takes only letters, digits and underscores
// there.
INSTANTIATE_TEST_SUITE_P(Screens, AccuracyLayoutOf,
                         testing::Values(Screen{640, 480, 1}, Screen{640, 480, 2},
                                         Screen{480, 640, 2}, Screen{64, 4096, 1},
                                         Screen{4096, 64, 2}),
                         [](const testing::TestParamInfo<Screen>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height) + "_" +
                                  std::to_string(info.param.panels);
                         });

// The extra width must exceed a whole screen side, as the second panel brings its own space around
// it.
TEST(AccuracyLayout, ASecondPanelWidensThePictureOnly) {
  const AccuracyLayout one = accuracyLayout(640, 480, 1), two = accuracyLayout(640, 480, 2);
  EXPECT_EQ(one.height, two.height);
  EXPECT_GT(two.width, one.width + kScreenSide);
  // A narrow screen's picture is still as wide as its legend needs.
  EXPECT_EQ(accuracyLayout(64, 4096, 1).width, accuracyLayout(96, 4096, 1).width);
}

// The strict comparisons demand some room between the plot and both the title and the legend.
TEST(TableLayout, PutsTheSquareRawPlaneBetweenTitleAndLegend) {
  const TableLayout layout = tableLayout();
  const Rect picture{0, 0, double(layout.width), double(layout.height)};
  EXPECT_EQ(layout.plot.width, layout.plot.height);
  EXPECT_TRUE(inside(layout.plot, picture));
  EXPECT_TRUE(inside(layout.legend, picture));
  EXPECT_GT(layout.plot.y, kPictureMargin + kTitleHeight);
  EXPECT_LT(layout.plot.bottom(), layout.legend.y);
}

// Fills in only the grid and the largest errors. Without referenceMax the result has no reference
// at all, which stands for a picture with one panel.
AccuracyResult result(int grid, double max, std::optional<double> referenceMax) {
  AccuracyResult r;
  r.grid = grid;
  r.stats.max = max;
  if (referenceMax) r.reference = AffineReference{{}, {}, {0, 0, *referenceMax}};
  return r;
}

// The sample results include references with larger errors than the main panel, so scales fitted
// to the main panel alone would fail here.
TEST(AccuracyScales, FitTheLargestErrorOfEitherPanel) {
  constexpr double kPictureScale = 0.75;
  // Nine points over 0.9 of the 480 pixels leave 8 gaps of 54 pixels.
  const double spacing = 0.9 * 480 / 8;
  for (const AccuracyResult& r :
       {result(9, 11.02, {}), result(9, 1.75, 2.86), result(9, 4.41, 9.5), result(3, 0.8, {})}) {
    const AccuracyScales scales = accuracyScales(r, 640, 480, kPictureScale);
    const double largest = std::max(r.stats.max, r.reference ? r.reference->stats.max : 0);
    // Converts the gap to the result's own grid: with 3 points it is 54 * 8 / 2 = 216 pixels.
    const double gridSpacing = spacing * 8 / (r.grid - 1);
    EXPECT_LE(scales.magnification * largest, kLongestLineShare * gridSpacing) << largest;
    // The next round factor, at most twice this one, would not have fitted.
    if (scales.magnification < kMostLineMagnification) {
      EXPECT_GT(2 * scales.magnification * largest, kLongestLineShare * gridSpacing) << largest;
    }
    EXPECT_GE(scales.colours.top(), largest);
    const std::vector<double> ticks = scales.colours.ticks();
    // The search compares doubles exactly, so the sample error has to be one of the tick values
    // itself, not a nearly equal number.
    EXPECT_NE(std::find(ticks.begin(), ticks.end(), scales.sampleError), ticks.end());
    EXPECT_GT(scales.sampleError, 0);
    // A sample line is the error in pixels, stretched by the magnification and then shrunk by the
    // picture's scale.
    EXPECT_LE(scales.sampleError * scales.magnification * kPictureScale, kLongestSample) << largest;
  }
}

}  // namespace
}  // namespace ce::cesim
