// How far a linearization table bends from the straight grid an affine panel would read.
#include <gtest/gtest.h>

#include "report/calibration_targets.h"
#include "panel_table.h"
#include "report/pictures/table_warp.h"

namespace ce::cesim {
namespace {

TEST(EntryPosition, CountsRowsFromTheBottomOnTheGridLines) {
  struct Case {
    int entry;
    double u, v;
  };
  for (const Case& c : {Case{0, 102, 1946}, Case{4, 1946, 1946}, Case{12, 1024, 1024},
                        Case{20, 102, 102}, Case{23, 1485, 102}}) {
    EXPECT_NEAR(entryPosition(c.entry).x, c.u / 2048, 1e-12) << c.entry;
    EXPECT_NEAR(entryPosition(c.entry).y, c.v / 2048, 1e-12) << c.entry;
  }
  for (const CalibrationTarget& t : kCalibrationTargets) {
    EXPECT_NEAR(entryPosition(t.entry).x * 2048, t.x, 1e-9) << t.place;
    EXPECT_NEAR(entryPosition(t.entry).y * 2048, t.y, 1e-9) << t.place;
  }
}

TEST(TableWarp, KeepsTheReadingsAndBendsMoreOnAMoreWarpedPanel) {
  const TableWarp ideal = tableWarp(tableOn("ideal"));
  const TableWarp typical = tableWarp(tableOn("typical"));
  const TableWarp warped = tableWarp(tableOn("warped"));
  // The ideal panel is affine: only the whole pixels the entries are read at (up to half a
  // pixel, 3 raw units, off their grid positions) and the even readings remain.
  EXPECT_LT(ideal.largestDeparture, 6);
  EXPECT_GT(typical.largestDeparture, 2 * ideal.largestDeparture);
  EXPECT_GT(warped.largestDeparture, 3 * typical.largestDeparture);
  const TableParameters table = tableOn("warped");
  for (int e = 0; e < ce::device::kTableEntries; ++e) {
    EXPECT_EQ(warped.readings[e].x, table[2 * e]);
    EXPECT_EQ(warped.readings[e].y, table[2 * e + 1]);
  }
  // The shorter side: 461 / 2048 of the panel's 3650 raw units down.
  EXPECT_NEAR(ideal.cellSpacing, 461.0 / 2048 * 3650, 30);
}

TEST(TableWarp, TheStraightGridIsEvenlySpaced) {
  const TableWarp warp = tableWarp(tableOn("warped"));
  for (int row = 0; row < 5; ++row) {
    for (int column = 1; column < 4; ++column) {
      const Point2 left = warp.straight[5 * row + column - 1];
      const Point2 middle = warp.straight[5 * row + column];
      const Point2 right = warp.straight[5 * row + column + 1];
      EXPECT_NEAR(middle.x, (left.x + right.x) / 2, 1e-6);
      EXPECT_NEAR(middle.y, (left.y + right.y) / 2, 1e-6);
    }
  }
}

}  // namespace
}  // namespace ce::cesim
