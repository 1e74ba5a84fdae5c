#include "screen_shot.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace toolchain_test {
namespace {

uint32_t little(const std::vector<unsigned char>& d, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | d[at + i];
  return value;
}

}  // namespace

bool readScreenShot(const std::filesystem::path& file, ScreenShot& shot) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> d{std::istreambuf_iterator<char>(in), {}};
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M' || little(d, 28, 2) != 24) return false;
  const uint32_t offset = little(d, 10, 4);
  const int width = static_cast<int>(little(d, 18, 4));
  const int height = static_cast<int>(little(d, 22, 4));  // bottom-up when positive
  if (width <= 0 || height <= 0) return false;
  const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  if (d.size() < offset + row * height) return false;
  shot.width = width;
  shot.height = height;
  shot.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const unsigned char* line = &d[offset + row * (height - 1 - y)];
    for (int x = 0; x < width; ++x)
      shot.pixels[static_cast<size_t>(y) * width + x] =
          uint32_t{line[3 * x + 2]} << 16 | uint32_t{line[3 * x + 1]} << 8 | line[3 * x];
  }
  return true;
}

bool writePng(const ScreenShot& shot, const std::filesystem::path& file) {
  FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool written = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, out);
    png_set_IHDR(png, info, shot.width, shot.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(shot.width) * 3);
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) {
        const uint32_t p = shot.at(x, y);
        row[3 * x] = static_cast<png_byte>(p >> 16);
        row[3 * x + 1] = static_cast<png_byte>(p >> 8);
        row[3 * x + 2] = static_cast<png_byte>(p);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0 && written;
}

}  // namespace toolchain_test
