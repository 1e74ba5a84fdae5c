// The affine reference from a table as the utility writes it: the nine noise-free readings
// of the panel model at the target pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <device/panel_model.h>

#include "report/calibration_reference.h"
#include "report/calibration_targets.h"

namespace ce::cesim {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

TableParameters tableOn(const std::string& profile) {
  ce::device::PanelModel panel({ce::device::panelProfile(profile)->warp, 0.0}, kWidth, kHeight, 0);
  TableParameters table{};
  for (const CalibrationTarget& t : kCalibrationTargets) {
    ce::device::RawReading r = panel.read(targetPixel(kWidth, t.x), targetPixel(kHeight, t.y));
    table[2 * t.entry] = static_cast<uint16_t>(r.x);
    table[2 * t.entry + 1] = static_cast<uint16_t>(r.y);
  }
  return table;
}

// Every 40th pixel from 20 on, across the whole screen.
std::vector<AccuracyPoint> pens() {
  std::vector<AccuracyPoint> points;
  for (int y = 20; y < kHeight; y += 40) {
    for (int x = 20; x < kWidth; x += 40) points.push_back({x, y, {}, 0});
  }
  return points;
}

struct Panel {
  const char* profile;
  double lowestMax, highestMax;
};

class AffineReferenceOn : public testing::TestWithParam<Panel> {};

// The ideal panel is affine: only the reading's rounding and the half pixel between a
// pointer coordinate and the pen pixel's centre remain (sqrt(0.5) = 0.71 px). The warp's
// bow grows with k, and the affine fit cannot follow it.
TEST_P(AffineReferenceOn, LeavesTheErrorOfItsWarp) {
  std::optional<AffineReference> reference = affineReference(
      tableOn(GetParam().profile), {GetParam().profile, {}}, kWidth, kHeight, pens());
  ASSERT_TRUE(reference);
  EXPECT_GE(reference->stats.max, GetParam().lowestMax);
  EXPECT_LE(reference->stats.max, GetParam().highestMax);
  EXPECT_LE(reference->stats.mean, reference->stats.max);
}

INSTANTIATE_TEST_SUITE_P(Profiles, AffineReferenceOn,
                         testing::Values(Panel{"ideal", 0.6, 1.0}, Panel{"typical", 2.0, 4.0},
                                         Panel{"warped", 8.0, 14.0}),
                         [](const testing::TestParamInfo<Panel>& info) {
                           return std::string(info.param.profile);
                         });

TEST(AffineReference, OnTheIdealPanelTheFitIsTheInverseOfThePanel) {
  std::optional<AffineReference> reference =
      affineReference(tableOn("ideal"), {"ideal", {}}, kWidth, kHeight, pens());
  ASSERT_TRUE(reference);
  // raw = 180 + 3700 u + 60 v, 200 + 3650 v - 40 u, with u = (px + 0.5) / W.
  ce::device::PanelPoint centre = ce::device::panelReading(320.5 / kWidth, 240.5 / kHeight, 0);
  Point2 landed = reference->map({centre.x, centre.y});
  EXPECT_NEAR(landed.x, 320, 0.2);
  EXPECT_NEAR(landed.y, 240, 0.2);
  EXPECT_NEAR(reference->map.a[0][0], kWidth / 3700.0, 1e-3);
  EXPECT_NEAR(reference->map.a[1][1], kHeight / 3650.0, 1e-3);
}

TEST(AffineReference, KeepsWhereEachPenLandedThroughTheMap) {
  const std::vector<AccuracyPoint> grid = pens();
  std::optional<AffineReference> reference =
      affineReference(tableOn("warped"), {"warped", {}}, kWidth, kHeight, grid);
  ASSERT_TRUE(reference);
  ASSERT_EQ(reference->points.size(), grid.size());
  double largest = 0;
  for (size_t k = 0; k < grid.size(); ++k) {
    const AccuracyPoint& p = reference->points[k];
    EXPECT_EQ(p.px, grid[k].px);
    EXPECT_EQ(p.py, grid[k].py);
    EXPECT_NEAR(std::hypot(p.landed.x - (p.px + 0.5), p.landed.y - (p.py + 0.5)), p.error, 1e-9);
    largest = std::max(largest, p.error);
  }
  EXPECT_EQ(largest, reference->stats.max);
  // The centre pen, read without noise, lands where the map sends its reading.
  const AccuracyPoint& centre = reference->points[6 * 16 + 8];  // pixel 340,260
  ce::device::PanelModel noiseFree({0.08, 0.0}, kWidth, kHeight, 0);
  ce::device::RawReading raw = noiseFree.read(centre.px, centre.py);
  Point2 landed = reference->map({double(raw.x), double(raw.y)});
  EXPECT_EQ(centre.px, 340);
  EXPECT_DOUBLE_EQ(centre.landed.x, landed.x);
  EXPECT_DOUBLE_EQ(centre.landed.y, landed.y);
}

TEST(AffineReference, NeedsAWrittenTableAndAKnownPanel) {
  EXPECT_FALSE(affineReference(TableParameters{}, {"typical", {}}, kWidth, kHeight, pens()));
  EXPECT_FALSE(affineReference(tableOn("typical"), {"bumpy", {}}, kWidth, kHeight, pens()));
}

TEST(AffineReference, ReadsTheTargetsFromTheirTableEntries) {
  TableParameters table{};
  table[2 * 14] = 3726;  // target 3, middle right, sits in entry 14
  table[2 * 14 + 1] = 1974;
  table[2 * 10] = 389;  // target 5, middle left, in entry 10
  EXPECT_TRUE(tableWritten(table));
  EXPECT_EQ(targetReading(table, 3).x, 3726);
  EXPECT_EQ(targetReading(table, 3).y, 1974);
  EXPECT_EQ(targetReading(table, 5).x, 389);
  EXPECT_EQ(targetReading(table, 0).x, 0);
}

}  // namespace
}  // namespace ce::cesim
