// Colours: the platform's COLORREF is 0x00BBGGRR, the framebuffer's pixels are 0x00RRGGBB.
#pragma once
#include <cstdint>

#include <windows.h>

namespace ce::gdi {

// The conversion swaps red and blue, so it is its own inverse.
constexpr uint32_t pixelOf(COLORREF colour) {
  return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}
constexpr COLORREF colorRefOf(uint32_t pixel) {
  return pixelOf(pixel) & 0xFFFFFFu;
}

// `over` laid on `under` with coverage `alpha` (0 leaves `under`, 255 gives `over`).
constexpr uint32_t blend(uint32_t under, uint32_t over, uint32_t alpha) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    uint32_t u = (under >> shift) & 0xFFu;
    uint32_t o = (over >> shift) & 0xFFu;
    out |= ((o * alpha + u * (255u - alpha) + 127u) / 255u) << shift;
  }
  return out;
}

}  // namespace ce::gdi
