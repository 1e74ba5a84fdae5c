// Lines: one-pixel lines leave out their end point; wide pens straddle the line.
#include <set>
#include <utility>

#include "screen_probe.h"

namespace gdi_test {
namespace {

constexpr uint32_t kRed = 0xFF0000;

class Lines : public ScreenTest {};

struct Segment {
  const char* name;
  POINT from, to;
  int drawn;  // pixels a one-pixel pen paints
};

class OnePixelLine : public Lines, public ::testing::WithParamInterface<Segment> {};

TEST_P(OnePixelLine, PaintsEveryPixelButTheEndPoint) {
  const Segment s = GetParam();
  withPenAndBrush(dc, 1, RGB(255, 0, 0), RGB(0, 0, 0), [&] {
    MoveToEx(dc, s.from.x, s.from.y, nullptr);
    LineTo(dc, s.to.x, s.to.y);
  });
  std::vector<POINT> red = pixelsOf(kRed);
  EXPECT_EQ(static_cast<int>(red.size()), s.drawn);
  if (s.drawn > 0) {
    EXPECT_EQ(at(s.from.x, s.from.y), kRed);
  }
  EXPECT_NE(at(s.to.x, s.to.y), kRed);
  if (red.size() < 2) return;
  // One unbroken chain without side branches (8-neighbourhood): its two ends touch one
  // pixel of it, every other pixel exactly two.
  std::set<std::pair<int, int>> set;
  for (POINT p : red) set.insert({p.x, p.y});
  int ends = 0;
  for (POINT p : red) {
    int neighbours = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if ((dx || dy) && set.count({p.x + dx, p.y + dy})) ++neighbours;
    if (neighbours == 1) {
      ++ends;
    } else {
      EXPECT_EQ(neighbours, 2) << p.x << "," << p.y;
    }
  }
  EXPECT_EQ(ends, 2);
}

INSTANTIATE_TEST_SUITE_P(Gdi, OnePixelLine,
                         ::testing::Values(Segment{"Right", {10, 10}, {20, 10}, 10},
                                           Segment{"Left", {20, 10}, {10, 10}, 10},
                                           Segment{"Down", {10, 10}, {10, 30}, 20},
                                           Segment{"Diagonal", {10, 10}, {15, 15}, 5},
                                           Segment{"SteepUpLeft", {50, 50}, {40, 20}, 30},
                                           Segment{"Shallow", {100, 100}, {137, 111}, 37},
                                           Segment{"OnePixel", {5, 5}, {6, 5}, 1},
                                           Segment{"OnePixelUp", {5, 5}, {5, 4}, 1},
                                           Segment{"NoLength", {5, 5}, {5, 5}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lines, MoveToExReportsThePreviousPosition) {
  MoveToEx(dc, 3, 4, nullptr);
  POINT old{};
  MoveToEx(dc, 7, 8, &old);
  EXPECT_EQ(old.x, 3);
  EXPECT_EQ(old.y, 4);
  LineTo(dc, 9, 8);  // LineTo moves the position to its end
  MoveToEx(dc, 0, 0, &old);
  EXPECT_EQ(old.x, 9);
  EXPECT_EQ(old.y, 8);
}

struct WideCase {
  int width;
  int firstRow;  // rows a horizontal line at y = 100 covers
  int lastRow;
};

class WideLine : public Lines, public ::testing::WithParamInterface<WideCase> {};

TEST_P(WideLine, StraddlesTheLine) {
  const WideCase c = GetParam();
  withPenAndBrush(dc, c.width, RGB(255, 0, 0), RGB(0, 0, 0), [&] {
    MoveToEx(dc, 100, 100, nullptr);
    LineTo(dc, 300, 100);
  });
  // Away from the caps the band is exactly `width` rows.
  EXPECT_TRUE(matches(RECT{150, 80, 250, 120}, [&](int, int y) {
    return y >= c.firstRow && y <= c.lastRow ? kRed : kBackground;
  }));
  // Round caps: the band reaches past both ends by half the width, not further.
  RECT b = boundsOf(kRed);
  EXPECT_EQ(b.left, 100 - c.width / 2);
  EXPECT_EQ(b.right, 300 + (c.width - c.width / 2));
}

INSTANTIATE_TEST_SUITE_P(Gdi, WideLine,
                         ::testing::Values(WideCase{2, 99, 100}, WideCase{3, 99, 101},
                                           WideCase{4, 98, 101}, WideCase{5, 98, 102}),
                         [](const auto& info) {
                           return "Width" + std::to_string(info.param.width);
                         });

// The utility's free-draw grid at 640 x 480 with a white 2-pixel pen: each line covers the
// asked row or column and the one before it.
TEST_F(Lines, FreeDrawGridLandsWhereAsked) {
  const int xs[] = {31, 175, 320, 463, 607};
  const int ys[] = {23, 131, 240, 347, 455};
  withPenAndBrush(dc, 2, RGB(255, 255, 255), RGB(0, 0, 0), [&] {
    for (int y : ys) {
      MoveToEx(dc, 0, y, nullptr);
      LineTo(dc, 640, y);
    }
    for (int x : xs) {
      MoveToEx(dc, x, 0, nullptr);
      LineTo(dc, x, 480);
    }
  });
  auto onGrid = [&](int x, int y) {
    for (int gx : xs)
      if (x == gx || x == gx - 1) return true;
    for (int gy : ys)
      if (y == gy || y == gy - 1) return true;
    return false;
  };
  EXPECT_TRUE(matches(RECT{0, 0, 640, 480},
                      [&](int x, int y) { return onGrid(x, y) ? 0xFFFFFFu : kBackground; }));
}

// The time-out bar of the calibration: a 5-pixel line along the bottom.
TEST_F(Lines, ProgressBarOfWidthFive) {
  withPenAndBrush(dc, 5, RGB(0, 0, 255), RGB(0, 0, 0), [&] {
    MoveToEx(dc, 0, 475, nullptr);
    LineTo(dc, 320, 475);
  });
  EXPECT_TRUE(matches(RECT{0, 470, 318, 480},
                      [&](int, int y) { return y >= 473 && y <= 477 ? 0x0000FFu : kBackground; }));
}

TEST_F(Lines, PolylineJoinsItsPointsAndLeavesOutTheLast) {
  const POINT pts[] = {{10, 10}, {20, 10}, {20, 20}};
  withPenAndBrush(dc, 1, RGB(255, 0, 0), RGB(0, 0, 0), [&] { Polyline(dc, pts, 3); });
  EXPECT_EQ(pixelsOf(kRed).size(), 20u);
  EXPECT_EQ(at(20, 10), kRed);
  EXPECT_NE(at(20, 20), kRed);
  EXPECT_FALSE(Polyline(dc, pts, 1));
}

TEST_F(Lines, NullPenDrawsNothing) {
  SelectObject(dc, GetStockObject(NULL_PEN));
  MoveToEx(dc, 0, 0, nullptr);
  EXPECT_TRUE(LineTo(dc, 100, 100));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  EXPECT_TRUE(pixelsOf(kBackground).size() == 640u * 480u);
}

}  // namespace
}  // namespace gdi_test
