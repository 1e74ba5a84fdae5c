// The framebuffer: size, pixels, change counter and the PNG export.
#include <png.h>

#include <filesystem>
#include <random>

#include "ce/screen.h"
#include "gdi/gdi_internal.h"
#include "screen_probe.h"

namespace gdi_test {
namespace {

TEST(Screen, InitSetsTheSizeAndClearsToBlack) {
  ce::screen::init(320, 200);
  EXPECT_EQ(ce::screen::width(), 320);
  EXPECT_EQ(ce::screen::height(), 200);
  EXPECT_EQ(ce::screen::snapshot(), std::vector<uint32_t>(320 * 200, 0));
  EXPECT_EQ(ce::screen::pixel(-1, 0), 0u);  // outside reads as black, never out of bounds
  EXPECT_EQ(ce::screen::pixel(320, 0), 0u);
}

// Each side is limited on its own: 0 and -5 both rise to 1, and 1 << 20 (1048576) drops to 8192.
TEST(Screen, NonsenseSizesAreBroughtIntoRange) {
  ce::screen::init(0, -5);
  EXPECT_EQ(ce::screen::width(), 1);
  EXPECT_EQ(ce::screen::height(), 1);
  ce::screen::init(1 << 20, 100);
  EXPECT_EQ(ce::screen::width(), 8192);
}

TEST(Screen, GenerationGrowsWithDrawing) {
  ce::screen::init(64, 64);
  HDC dc = ce::gdi::createWindowDC(POINT{0, 0}, {RECT{0, 0, 64, 64}});
  // Taken after the DC is made, so that only SetPixel can account for the growth.
  uint64_t before = ce::screen::generation();
  SetPixel(dc, 1, 1, RGB(255, 255, 255));
  EXPECT_GT(ce::screen::generation(), before);
  before = ce::screen::generation();
  GetPixel(dc, 1, 1);
  EXPECT_EQ(ce::screen::generation(), before);  // reading changes nothing
  ce::gdi::releaseWindowDC(dc);
}

// A folder that lives as long as the object. It must be created inside a running test, because the
// test's name is part of the path; the process id keeps parallel runs apart.
class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("gdi_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(Screen, PngRoundTrip) {
  ce::screen::init(640, 480);
  HDC dc = ce::gdi::createWindowDC(POINT{0, 0}, {RECT{0, 0, 640, 480}});
  // The fixed seed repeats the number sequence. A position drawn twice does no harm, since the
  // file is compared with the final screen and not with this list.
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) SetPixel(dc, random() % 640, random() % 480, random() & 0xFFFFFF);
  ce::gdi::releaseWindowDC(dc);

  TempDir dir;
  std::string error;
  ASSERT_TRUE(ce::screen::writePng(dir.path() / "shot.png", error)) << error;

  png_image image{};
  // libpng checks the version field, so it is set before the first call.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir.path() / "shot.png").c_str()));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  // Must come before the next assignment: until then `format` describes the file itself,
  // afterwards the layout asked for.
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, which the loop below relies on; no background is
  // needed without alpha.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  std::vector<uint32_t> pixels;
  // Three bytes make one screen pixel: 0x12, 0x34, 0x56 become 0x123456.
  for (size_t i = 0; i < rgb.size(); i += 3)
    pixels.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
  EXPECT_EQ(pixels, ce::screen::snapshot());
}

TEST(Screen, PngToAMissingFolderFailsWithAMessage) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(ce::screen::writePng(dir.path() / "no" / "such" / "shot.png", error));
  // The reason alone: the caller's message names the file once.
  EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
}  // namespace gdi_test
