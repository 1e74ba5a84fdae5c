// The table picture marks what each calibration target read, where it lies in raw readings.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cmath>
#include <numbers>

#include "panel_table.h"
#include "report/pictures/picture_layout.h"
#include "report/pictures/plot_geometry.h"
#include "report/pictures/table_picture.h"

namespace ce::cesim {
namespace {

// On the warped panel the magnified points lie well away from the readings.
TEST(TablePicture, RingsEachTargetsReading) {
  const std::filesystem::path base = std::filesystem::temp_directory_path() /
                                     ("cesim-table-picture-" + std::to_string(::getpid()));
  const TableParameters table = tableOn("warped");
  ASSERT_EQ(writeTablePicture(base, table, PanelChoice{"warped", std::nullopt}), std::nullopt);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (base.string() + ".png").c_str()));
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr));
  std::filesystem::remove(base.string() + ".png");
  std::filesystem::remove(base.string() + ".svg");

  const TableLayout layout = tableLayout();
  const PlotMapping map({0, 0, kRawLargest, kRawLargest}, layout.plot);
  const TableWarp warp = tableWarp(table);
  // A ring 7 px round: at every angle, ink within a pixel of it (its stroke is drawn smooth,
  // so no one pixel need be all ink; the grid lines are lighter and cross it only here and
  // there).
  auto ringed = [&](Point2 centre) {
    for (int step = 0; step < 16; ++step) {
      const double angle = step * std::numbers::pi / 8;
      const int x = int(std::lround(centre.x + 7 * std::cos(angle)));
      const int y = int(std::lround(centre.y + 7 * std::sin(angle)));
      int darkest = 255;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          darkest = std::min<int>(darkest, grey[(y + dy) * image.width + (x + dx)]);
      if (darkest > 90) return false;
    }
    return true;
  };
  for (size_t k = 0; k < kCalibrationTargets.size(); ++k) {
    const Point2 reading = map(warp.readings[kCalibrationTargets[k].entry]);
    EXPECT_TRUE(ringed(reading)) << "target " << k << " at " << reading.x << "," << reading.y;
  }
}

}  // namespace
}  // namespace ce::cesim
