// A screenshot the PE host wrote (a 24-bit BMP), read for its pixels and written as PNG.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace toolchain_test {

struct ScreenShot {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row from the top
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// False for a file that is not a 24-bit BMP.
bool readScreenShot(const std::filesystem::path& file, ScreenShot& shot);
// False when the file cannot be written.
bool writePng(const ScreenShot& shot, const std::filesystem::path& file);

}  // namespace toolchain_test
