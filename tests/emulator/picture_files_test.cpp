// The pictures' names beside their report, their files in both formats, and their words.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "report/pictures/picture_files.h"
#include "report/pictures/picture_words.h"

namespace ce::cesim {
namespace {

// The folder is dropped and only the last extension is cut, so r.v2.md keeps r.v2; a name without
// an extension is kept whole.
TEST(PictureName, TakesTheReportsStem) {
  EXPECT_EQ(pictureName("report.md", "accuracy-1"), "report-accuracy-1");
  EXPECT_EQ(pictureName("out/run/r.v2.md", "table"), "r.v2-table");
  EXPECT_EQ(pictureName("notes", "accuracy-12"), "notes-accuracy-12");
  EXPECT_EQ(pictureName("my report.md", "table"), "my report-table");
}

// The folder's name holds the process ID and the test's name, so tests that run at the same time
// in separate processes do not share files.
class WritePicture : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("cesim-pictures-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended before its TearDown may have left a folder of the same name.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A red square on the white picture.
  static void square(cairo_t* cr) {
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 10, 10, 20, 20);
    cairo_fill(cr);
  }

  std::filesystem::path dir_;
};

// One drawing function serves both formats; the PNG is checked by its pixels, the SVG by its text.
TEST_F(WritePicture, DrawsTheSameIntoPngAndSvg) {
  ASSERT_EQ(writePicture(dir_ / "p", 120, 80, square), std::nullopt);
  png_image image{};
  // libpng's simplified interface wants the version set before the first call.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir_ / "p.png").c_str()));
  EXPECT_EQ(image.width, 120u);
  EXPECT_EQ(image.height, 80u);
  // The format is chosen between the two read calls, and before PNG_IMAGE_SIZE, which depends on
  // it: 120 x 80 pixels at 3 bytes make 28800 bytes. A row stride of 0 means packed rows, which
  // the index in pixel relies on.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  auto pixel = [&](int x, int y) { return &rgb[3 * (y * 120 + x)]; };
  EXPECT_EQ(pixel(20, 20)[0], 255);
  EXPECT_EQ(pixel(20, 20)[1], 0);
  EXPECT_EQ(pixel(60, 60)[1], 255);  // white around it

  std::ifstream in(dir_ / "p.svg");
  std::stringstream svg;
  svg << in.rdbuf();
  EXPECT_NE(svg.str().find("width=\"120px\" height=\"80px\""), std::string::npos) << svg.str();
  EXPECT_NE(svg.str().find("rgb(100%,0%,0%)"), std::string::npos) << svg.str();
}

TEST_F(WritePicture, NamesTheFileItCannotWrite) {
  std::optional<std::string> error = writePicture(dir_ / "missing" / "p", 10, 10, square);
  ASSERT_TRUE(error);
  // A match of rfind at position 0 means "starts with", so the reason after the path may vary.
  EXPECT_EQ(error->rfind("cannot write " + (dir_ / "missing" / "p.png").string(), 0), 0u) << *error;
  // A folder where the SVG would go: the PNG is written, the SVG named.
  std::filesystem::create_directory(dir_ / "q.svg");
  error = writePicture(dir_ / "q", 10, 10, square);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->rfind("cannot write " + (dir_ / "q.svg").string(), 0), 0u) << *error;
}

// An unset noise is left out of the words. In binary floating point 0.2 * 3 is slightly more than
// 0.6, and the scale must still print 0.6.
TEST(PictureWords, SayThePanelTheStatisticsAndTheScale) {
  EXPECT_EQ(panelWords({"typical", {}}), "typical");
  EXPECT_EQ(panelWords({"warped", 8.0}), "warped, noise 8");
  EXPECT_EQ(statsWords({0.961, 1.444, 1.75}), "mean 0.96 px, p95 1.44 px, max 1.75 px");
  EXPECT_EQ(scaleNumber(0), "0");
  EXPECT_EQ(scaleNumber(0.4), "0.4");
  EXPECT_EQ(scaleNumber(2.5), "2.5");
  EXPECT_EQ(scaleNumber(0.2 * 3), "0.6");
  EXPECT_EQ(scaleNumber(12), "12");
}

}  // namespace
}  // namespace ce::cesim
