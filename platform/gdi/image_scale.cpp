/*
 * Shrinks an image by averaging blocks of source pixels and enlarges it by repeating single ones.
 * For each target row and column, cover gives the source range, and scaleArgb sums over that
 * block.
 */
#include "gdi/image_scale.h"

#include <algorithm>

namespace ce::gdi {
namespace {

// The source cells [first, last) under target cell i of n, for a source of s cells.
void cover(int i, int n, int s, int& first, int& last) {
  first = static_cast<int>(int64_t{i} * s / n);
  // At least one cell, so enlarging never yields an empty range: 2 cells spread over 3 give
  // sources 0, 0, 1. Shrinking 5 to 2 gives [0, 2) and [2, 5), with no gap or overlap.
  last = std::max(first + 1, static_cast<int>((int64_t{i} + 1) * s / n));
}

}  // namespace

std::vector<uint32_t> scaleArgb(const std::vector<uint32_t>& source, int sourceWidth,
                                int sourceHeight, int width, int height) {
  if (width == sourceWidth && height == sourceHeight) return source;
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    int y0, y1;
    cover(y, height, sourceHeight, y0, y1);
    for (int x = 0; x < width; ++x) {
      int x0, x1;
      cover(x, width, sourceWidth, x0, x1);
      uint64_t a = 0, r = 0, g = 0, b = 0, n = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx, ++n) {
          const uint32_t p = source[static_cast<size_t>(sy) * sourceWidth + sx];
          const uint32_t alpha = p >> 24;
          a += alpha;
          r += ((p >> 16) & 0xFF) * alpha;
          g += ((p >> 8) & 0xFF) * alpha;
          b += (p & 0xFF) * alpha;
        }
      uint32_t pixel = 0;
      // The alpha sum divides the colours, so a fully transparent block stays 0. Adding half the
      // divisor rounds: alphas 255 and 0 give (255 + 1) / 2 = 128.
      if (a > 0)
        pixel = static_cast<uint32_t>((a + n / 2) / n) << 24 |
                static_cast<uint32_t>((r + a / 2) / a) << 16 |
                static_cast<uint32_t>((g + a / 2) / a) << 8 |
                static_cast<uint32_t>((b + a / 2) / a);
      out[static_cast<size_t>(y) * width + x] = pixel;
    }
  }
  return out;
}

}  // namespace ce::gdi
