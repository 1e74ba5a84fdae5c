// Pixel geometry of lines, pens and ellipses, independent of where the pixels go.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <windows.h>

namespace ce::gdi::raster {

// A one-pixel line from a to b (Bresenham); b itself only when `includeEnd`.
template <class F>
void line(POINT a, POINT b, bool includeEnd, F&& point) {
  int64_t x = a.x, y = a.y;
  const int64_t dx = std::llabs(int64_t{b.x} - a.x), dy = -std::llabs(int64_t{b.y} - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int64_t err = dx + dy;
  for (;;) {
    bool last = x == b.x && y == b.y;
    if (last && !includeEnd) return;
    point(static_cast<int>(x), static_cast<int>(y));
    if (last) return;
    int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// One row of the pixels a pen covers around a point: row dy, columns [dx0, dx1).
struct StampRow {
  int dy;
  int dx0;
  int dx1;
};
// A round brush `width` pixels across centred on the point. An even width cannot be
// centred on a pixel; its extra pixel goes up and left (a 2-pixel pen covers -1 and 0).
std::vector<StampRow> penStamp(int width);

// An ellipse given by twice its centre (cx2 = left + right, cy2 = top + bottom) and twice
// its full width and height (half pixels, so rings can sit between pixel centres): the
// pixels whose centres lie inside, on row y, as [x0, x1). Returns false when the row holds
// none. Mirror-symmetric about the centre by construction.
bool ellipseRow(int64_t cx2, int64_t cy2, int64_t width2, int64_t height2, int y, int& x0, int& x1);

}  // namespace ce::gdi::raster
