// The raster arithmetic at the edges of its range, where products outgrow 64 bits: lines
// between the extreme 32-bit coordinates and ellipses as large as shapes may be, against
// references worked out with natural numbers of any size.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ostream>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "exact_natural.h"
#include "gdi/objects.h"
#include "gdi/raster.h"
#include "gdi/shape_box.h"
#include "gdi/wide_product.h"

namespace gdi_test {
namespace {

using ce::gdi::kMaxPenWidth;
using ce::gdi::kMaxShapeCoordinate;
using ce::gdi::multiplyWide;
using ce::gdi::WideProduct;

Natural exact(WideProduct p) {
  return Natural(p.high) * Natural(uint64_t{1} << 32) * Natural(uint64_t{1} << 32) + p.low;
}

// The largest n in [lo, hi] with holds(n), where holds(lo) and holds only up to some n.
template <class F>
int64_t largestWith(int64_t lo, int64_t hi, F holds) {
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo + 1) / 2;
    if (holds(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

int64_t floorHalf(int64_t v) {
  return v >= 0 ? v / 2 : -((1 - v) / 2);
}

constexpr uint64_t kAllOnes = UINT64_MAX;
const std::pair<uint64_t, uint64_t> kFactors[] = {
    {0, kAllOnes},
    {1, kAllOnes},
    {kAllOnes, kAllOnes},
    {0xFFFFFFFF, 0xFFFFFFFF},
    {uint64_t{1} << 32, uint64_t{1} << 32},
    {0xFFFFFFFF, uint64_t{1} << 32 | 1},
    {uint64_t{1} << 63, 2},
    {0x123456789ABCDEF0, 0x0FEDCBA987654321},
    {0x8000000180000001, 0x7FFFFFFF7FFFFFFF},
    // A squared pixel offset times a squared size, as large as an ellipse makes them.
    {uint64_t{1} << 60, (uint64_t{1} << 58) + 1},
};

class MultiplyWide : public ::testing::TestWithParam<std::pair<uint64_t, uint64_t>> {};

TEST_P(MultiplyWide, IsTheExactProduct) {
  const auto [a, b] = GetParam();
  EXPECT_EQ(exact(multiplyWide(a, b)), Natural(a) * b);
  EXPECT_EQ(multiplyWide(a, b), multiplyWide(b, a));
}

INSTANTIATE_TEST_SUITE_P(Gdi, MultiplyWide, ::testing::ValuesIn(kFactors),
                         [](const auto& info) { return "Factors" + std::to_string(info.index); });

TEST(MultiplyWideOrder, IsTheOrderOfTheExactProducts) {
  for (const auto& [a, b] : kFactors)
    for (const auto& [c, d] : kFactors)
      EXPECT_EQ(multiplyWide(a, b) <=> multiplyWide(c, d), Natural(a) * b <=> Natural(c) * d)
          << std::hex << a << " * " << b << " against " << c << " * " << d;
}

struct ExtremeLine {
  const char* name;
  POINT a, b;
  bool includeEnd;
  RECT within;  // a narrow band across the line, so that both sides stay short
};
void PrintTo(const ExtremeLine& c, std::ostream* out) {
  *out << c.name;
}

// The line's pixels by their definition: one per step i along the longer axis (x when both
// are as long), the other axis i * run / steps from the start rounded to the nearest pixel,
// a half away from the start; only those inside `within`.
std::vector<std::pair<int, int>> referencePixels(const ExtremeLine& c) {
  const int64_t dx = int64_t{c.b.x} - c.a.x, dy = int64_t{c.b.y} - c.a.y;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int64_t majorDelta = xMajor ? dx : dy, minorDelta = xMajor ? dy : dx;
  const int64_t steps = std::abs(majorDelta), run = std::abs(minorDelta);
  const int64_t majorStart = xMajor ? c.a.x : c.a.y, minorStart = xMajor ? c.a.y : c.a.x;
  const int64_t lo = xMajor ? c.within.left : c.within.top;
  const int64_t hi = xMajor ? c.within.right : c.within.bottom;
  std::vector<std::pair<int, int>> pixels;
  for (int64_t major = lo; major < hi; ++major) {
    const int64_t i = majorDelta < 0 ? majorStart - major : major - majorStart;
    if (i < 0 || i > (c.includeEnd ? steps : steps - 1)) continue;
    // The nearest k to i * run / steps, a half going up: the largest k with
    // 2 k steps <= 2 i run + steps.
    const int64_t k = steps == 0 ? 0 : largestWith(0, run, [&](int64_t k) {
      return Natural(2) * k * steps <= Natural(2) * i * run + steps;
    });
    const int64_t minor = minorStart + (minorDelta < 0 ? -k : k);
    const int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
    if (x >= c.within.left && x < c.within.right && y >= c.within.top && y < c.within.bottom)
      pixels.emplace_back(static_cast<int>(x), static_cast<int>(y));
  }
  return pixels;
}

class ExtremeLines : public ::testing::TestWithParam<ExtremeLine> {};

TEST_P(ExtremeLines, LandOnTheExactPixels) {
  const ExtremeLine c = GetParam();
  std::vector<std::pair<int, int>> drawn;
  ce::gdi::raster::line(c.a, c.b, c.includeEnd, c.within,
                        [&](int x, int y) { drawn.emplace_back(x, y); });
  std::vector<std::pair<int, int>> expected = referencePixels(c);
  std::sort(drawn.begin(), drawn.end());
  std::sort(expected.begin(), expected.end());
  ASSERT_FALSE(expected.empty());  // the band crosses the line
  EXPECT_EQ(drawn, expected);
}

constexpr LONG kMin = INT32_MIN, kMax = INT32_MAX;

INSTANTIATE_TEST_SUITE_P(
    Gdi, ExtremeLines,
    ::testing::Values(
        // Corner to corner: twice i * run reaches 2^64 in the middle and 2^65 at the end.
        ExtremeLine{
            "CornerToCornerMiddle", {kMin, kMin}, {kMax, kMax - 1}, false, {-4, kMin, 4, kMax}},
        ExtremeLine{"CornerToCornerEnd",
                    {kMin, kMin},
                    {kMax - 1, kMax - 2},
                    true,
                    {kMax - 9, kMin, kMax, kMax}},
        // Steep and backwards on both axes, up to its end point.
        ExtremeLine{"SteepBackwardsEnd",
                    {kMax - 1, kMax - 1},
                    {kMin + 3, kMin},
                    true,
                    {kMin, kMin, kMax, kMin + 8}},
        ExtremeLine{"SteepBackwardsMiddle",
                    {kMax - 1, kMax - 1},
                    {kMin + 3, kMin},
                    false,
                    {kMin, -5, kMax, 3}},
        // A run of exactly half the steps: every other pixel is a tie, rounded forward.
        ExtremeLine{"HalfSlopeTies",
                    {kMin, 0},
                    {kMax - 1, kMax},
                    false,
                    {1 << 30, kMin, (1 << 30) + 8, kMax}},
        // From far outside onto the screen.
        ExtremeLine{
            "FromFarOutsideOntoTheScreen", {kMin, kMin}, {640, 480}, true, {0, 0, 641, 481}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExtremeEllipse {
  const char* name;
  int64_t cx2, cy2, width2, height2;  // as ellipseRow takes them: doubled
};
void PrintTo(const ExtremeEllipse& e, std::ostream* out) {
  *out << e.name;
}

// Pixel (x, y) lies inside when its centre's doubled offsets X, Y from the ellipse's
// centre satisfy X^2 / (w / 2)^2 + Y^2 / (h / 2)^2 <= 1, w and h the doubled sizes.
bool inside(const ExtremeEllipse& e, int64_t x, int64_t y) {
  const uint64_t X = static_cast<uint64_t>(std::abs(2 * x + 1 - e.cx2));
  const uint64_t Y = static_cast<uint64_t>(std::abs(2 * y + 1 - e.cy2));
  const Natural w = static_cast<uint64_t>(e.width2), h = static_cast<uint64_t>(e.height2);
  return Natural(4) * X * X * h * h + Natural(4) * Y * Y * w * w <= w * w * h * h;
}

// Rows from the middle to just outside, in both halves.
std::vector<int64_t> rowsOf(const ExtremeEllipse& e) {
  const int64_t middle = floorHalf(e.cy2), reach = e.height2 / 4;
  std::vector<int64_t> rows;
  for (int64_t offset : {int64_t{0}, int64_t{1}, reach / 3, reach / 2, reach - reach / 8, reach - 2,
                         reach - 1, reach, reach + 1, reach + 2}) {
    rows.push_back(middle + offset);
    rows.push_back(middle - offset);
  }
  return rows;
}

class ExtremeEllipses : public ::testing::TestWithParam<ExtremeEllipse> {};

TEST_P(ExtremeEllipses, RowsHoldTheExactPixels) {
  const ExtremeEllipse e = GetParam();
  int filled = 0;
  for (int64_t y : rowsOf(e)) {
    SCOPED_TRACE("row " + std::to_string(y));
    int x0 = 0, x1 = 0;
    const bool any =
        ce::gdi::raster::ellipseRow(e.cx2, e.cy2, e.width2, e.height2, static_cast<int>(y), x0, x1);
    // Rows are convex and symmetric: the pixel nearest the centre is in any that holds one.
    const int64_t centre = floorHalf(e.cx2);
    if (!inside(e, centre, y)) {
      EXPECT_FALSE(any);
      continue;
    }
    ++filled;
    ASSERT_TRUE(any);
    const int64_t last =
        largestWith(centre, centre + e.width2, [&](int64_t x) { return inside(e, x, y); });
    const int64_t first =
        -largestWith(-centre, -centre + e.width2, [&](int64_t x) { return inside(e, -x, y); });
    EXPECT_EQ(x0, first);
    EXPECT_EQ(x1, last + 1);
  }
  EXPECT_GT(filled, 0);
}

// The largest size: a box across the whole coordinate space, then the outer ring of the
// widest pen around it.
constexpr int64_t kSpan2 = 4 * int64_t{kMaxShapeCoordinate};
constexpr int64_t kWidestRing = 2 * int64_t{kMaxPenWidth} - 1;

INSTANTIATE_TEST_SUITE_P(
    Gdi, ExtremeEllipses,
    ::testing::Values(ExtremeEllipse{"WholeSpace", 0, 0, kSpan2, kSpan2},
                      ExtremeEllipse{"WidestPenAroundTheWholeSpace", 0, 0, kSpan2 + kWidestRing,
                                     kSpan2 + kWidestRing},
                      ExtremeEllipse{"OddSizesOffCentre", -1, 1, kSpan2 - 2, kSpan2 - 2},
                      ExtremeEllipse{"FlatAcrossTheSpace", 0, 13, kSpan2, 6},
                      ExtremeEllipse{"TallAtTheEdge", 2 * int64_t{kMaxShapeCoordinate} - 3, 0, 6,
                                     kSpan2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gdi_test
