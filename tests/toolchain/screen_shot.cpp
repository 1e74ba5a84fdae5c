#include "screen_shot.h"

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

}  // namespace toolchain_test
