// A block of 0x00RRGGBB pixels, row by row from the top: the screen or a bitmap.
#pragma once
#include <cstdint>

namespace ce::gdi {

struct Surface {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;

  uint32_t& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

}  // namespace ce::gdi
