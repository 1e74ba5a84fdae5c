#include "gdi/raster.h"

#include <cmath>

#include "gdi/wide_product.h"

namespace ce::gdi::raster {

std::vector<StampRow> penStamp(int width) {
  std::vector<StampRow> rows;
  // Doubled coordinates relative to the brush's centre keep everything in integers.
  const int even = width % 2 == 0 ? 1 : 0;
  const int first = -(width / 2);
  const int last = first + width - 1;
  const int64_t r2 = int64_t{width} * width;
  for (int dy = first; dy <= last; ++dy) {
    int64_t ry = 2 * dy + even;
    int dx0 = 0, dx1 = 0;
    bool any = false;
    for (int dx = first; dx <= last; ++dx) {
      int64_t rx = 2 * dx + even;
      if (rx * rx + ry * ry > r2) continue;
      if (!any) dx0 = dx;
      dx1 = dx + 1;
      any = true;
    }
    if (any) rows.push_back({dy, dx0, dx1});
  }
  return rows;
}

bool ellipseRow(int64_t cx2, int64_t cy2, int64_t width2, int64_t height2, int y, int& x0,
                int& x1) {
  if (width2 <= 0 || height2 <= 0) return false;
  // Pixel (x, y) has its centre at doubled offsets X = 2x + 1 - cx2, Y = 2y + 1 - cy2 from
  // the centre and lies inside when (2X)^2 h^2 + (2Y)^2 w^2 <= w^2 h^2 (w, h in half pixels).
  // With w, h below 2^31 the squares fit in 64 bits and their products in a WideProduct.
  const int64_t Y = 2 * (2 * int64_t{y} + 1 - cy2);
  if (Y > height2 || -Y > height2) return false;
  const uint64_t w2 = static_cast<uint64_t>(width2) * static_cast<uint64_t>(width2);
  const uint64_t h2 = static_cast<uint64_t>(height2) * static_cast<uint64_t>(height2);
  const uint64_t hRoom = h2 - static_cast<uint64_t>(Y * Y);
  const WideProduct room = multiplyWide(w2, hRoom);  // bound for (2X)^2 h^2
  auto fits = [&](int64_t X) {
    const uint64_t twoX = 2 * static_cast<uint64_t>(X);
    return multiplyWide(twoX * twoX, h2) <= room;
  };
  // A first guess in floating point; the exact steps below settle the last pixel.
  int64_t X = static_cast<int64_t>(
      std::sqrt(static_cast<long double>(w2) * static_cast<long double>(hRoom) /
                static_cast<long double>(h2)) /
      2);
  while (X > 0 && !fits(X)) --X;
  while (fits(X + 1)) ++X;
  // X must have the parity of 1 - cx2 to name a pixel centre.
  if (((X - (1 - cx2)) % 2) != 0) --X;
  if (X < 0) return false;
  x1 = static_cast<int>((X + cx2 - 1) / 2 + 1);
  x0 = static_cast<int>((-X + cx2 - 1) / 2);
  return true;
}

}  // namespace ce::gdi::raster
