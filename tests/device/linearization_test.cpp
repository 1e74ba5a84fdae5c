// The controller's table inversion: a table of the panel's own readings at the 25 grid
// points makes touches land where the pen is.
#include <gtest/gtest.h>

#include <cmath>

#include <device/linearization.h>
#include <device/panel_model.h>

namespace {

using ce::device::gridLine;
using ce::device::Linearization;

// Builds the 50 values of a calibration table from the panel model itself, then checks that
// Linearization turns readings back into the screen positions they came from. The forward path is
// panelReading() and toRawResolution(); the way back is screenPosition() and reportCoordinate().
// Both directions must use the same warp, because the table describes only the panel it was taken
// from. Blank and degenerate tables are tried as well.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Points are stored row by row from the bottom of the screen, x at the even index and y at the odd
// one. Point 7 is row 1, column 2: it is read at gridLine(2), gridLine(3) and fills slots 14 and
// 15.
std::array<uint16_t, 50> tableFor(double warp) {
  std::array<uint16_t, 50> table{};
  for (int e = 0; e < 25; ++e) {
    const int row = e / 5, column = e % 5;
    const auto reading = ce::device::panelReading(gridLine(column), gridLine(4 - row), warp);
    table[2 * e] = static_cast<uint16_t>(std::lround(reading.x));
    table[2 * e + 1] = static_cast<uint16_t>(std::lround(reading.y));
  }
  return table;
}

// The largest offset, in pixels on either axis, between a pixel and where its noiseless
// touch lands.
double worstLanding(const Linearization& table, double warp, int step) {
  double worst = 0;
  for (int py = 0; py < kHeight; py += step) {
    for (int px = 0; px < kWidth; px += step) {
      // Half a pixel is added so that the pen stands on the pixel's centre; at the edge the
      // landing pixel would be less certain.
      const auto reading =
          ce::device::panelReading((px + 0.5) / kWidth, (py + 0.5) / kHeight, warp);
      const auto position = table.screenPosition(ce::device::toRawResolution(reading.x),
                                                 ce::device::toRawResolution(reading.y));
      // The pixel the pointer lands on, as the system scales report coordinates.
      const int x = ce::device::reportCoordinate(position.u) * kWidth / 4096;
      const int y = ce::device::reportCoordinate(position.v) * kHeight / 4096;
      worst = std::max({worst, std::abs(double(x - px)), std::abs(double(y - py))});
    }
  }
  return worst;
}

TEST(LinearizationTest, TableOfTheModelsOwnReadingsLandsWithinAPixel) {
  for (const char* profile : {"ideal", "typical", "warped"}) {
    SCOPED_TRACE(profile);
    const double warp = ce::device::panelProfile(profile)->warp;
    const auto parameters = tableFor(warp);
    const Linearization table(parameters);
    EXPECT_TRUE(table.written());
    // A step of 7 samples 92 columns and 69 rows, enough to reach all cells of the grid without
    // testing each pixel.
    EXPECT_LE(worstLanding(table, warp, 7), 1.0);
  }
}

TEST(LinearizationTest, GridPointsMapOntoTheirGridLines) {
  const auto parameters = tableFor(0.08);
  const Linearization table(parameters);
  for (int e = 0; e < 25; ++e) {
    // The input is the rounded table entry itself, not a fresh reading, so rounding cancels out
    // and the tolerance only has to cover floating point error.
    const auto position = table.screenPosition(parameters[2 * e], parameters[2 * e + 1]);
    EXPECT_NEAR(position.u, gridLine(e % 5), 1e-9);
    EXPECT_NEAR(position.v, gridLine(4 - e / 5), 1e-9);
  }
}

TEST(LinearizationTest, BlankTableUsesTheNominalMap) {
  const std::array<uint16_t, 50> blank{};
  const Linearization table(blank);
  EXPECT_FALSE(table.written());
  // An all-zero table counts as not written. The nominal map then undoes offset and span: (1105 -
  // 180) / 3700 = 0.25 and (2937.5 - 200) / 3650 = 0.75.
  const auto position = table.screenPosition(180 + 3700 * 0.25, 200 + 3650 * 0.75);
  EXPECT_DOUBLE_EQ(position.u, 0.25);
  EXPECT_DOUBLE_EQ(position.v, 0.75);
}

TEST(LinearizationTest, DegenerateTablesGiveFinitePositions) {
  std::array<uint16_t, 50> flat{};
  // All 25 points coincide at (2000, 2000), so the cells have no area to divide by.
  flat.fill(2000);
  std::array<uint16_t, 50> mirrored = tableFor(0.02);
  // Reversing the whole array runs the points backwards and also swaps the axes: slot 0, an x,
  // receives slot 49, a y.
  std::reverse(mirrored.begin(), mirrored.end());
  for (const auto& parameters : {flat, mirrored}) {
    const Linearization table(parameters);
    for (int x = 0; x <= 4094; x += 409) {
      for (int y = 0; y <= 4094; y += 409) {
        const auto position = table.screenPosition(x, y);
        EXPECT_TRUE(std::isfinite(position.u));
        EXPECT_TRUE(std::isfinite(position.v));
      }
    }
  }
}

TEST(LinearizationTest, ReportCoordinatesClamp) {
  EXPECT_EQ(ce::device::reportCoordinate(-0.2), 0);
  EXPECT_EQ(ce::device::reportCoordinate(0.5), 2048);
  EXPECT_EQ(ce::device::reportCoordinate(0.99999), 4095);
  EXPECT_EQ(ce::device::reportCoordinate(1.5), 4095);
  // Converting NaN to an integer is undefined in C++, so it needs a defined result of its own.
  EXPECT_EQ(ce::device::reportCoordinate(std::nan("")), 0);
}

}  // namespace
