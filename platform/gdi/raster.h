// Pixel geometry of lines, pens and ellipses, independent of where the pixels go.
#pragma once
#include <cstdint>
#include <vector>

#include <windows.h>

namespace ce::gdi::raster {

// i * run / steps rounded to the nearest integer, halves up, for 0 <= i, run <= steps and
// 0 < steps < 2^32 (the steps of a line between 32-bit coordinates): i * run fits in 64
// unsigned bits, where twice it may not.
inline int64_t roundedShare(int64_t i, int64_t run, int64_t steps) {
  const uint64_t product = static_cast<uint64_t>(i) * static_cast<uint64_t>(run);
  const uint64_t divisor = static_cast<uint64_t>(steps);
  const uint64_t whole = product / divisor, rest = product - whole * divisor;
  return static_cast<int64_t>(whole + (2 * rest >= divisor ? 1 : 0));
}

// A one-pixel line from a to b: one pixel per step along the longer axis, the other axis
// rounded to the nearest pixel (Bresenham's pixels). b itself only when `includeEnd`.
// Only steps whose pixel lies within `within` are visited, so a line reaching far outside
// costs no more than its visible part.
template <class F>
void line(POINT a, POINT b, bool includeEnd, const RECT& within, F&& point) {
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int64_t steps = adx > ady ? adx : ady;
  const bool xMajor = adx >= ady;
  const int64_t major0 = xMajor ? a.x : a.y, minor0 = xMajor ? a.y : a.x;
  const int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const int64_t minorRun = xMajor ? ady : adx;
  // Steps i with major0 + majorStep * i inside [lo, hi).
  const int64_t lo = xMajor ? within.left : within.top, hi = xMajor ? within.right : within.bottom;
  int64_t first = majorStep > 0 ? lo - major0 : major0 - hi + 1;
  int64_t last = majorStep > 0 ? hi - 1 - major0 : major0 - lo;  // inclusive
  first = first < 0 ? 0 : first;
  const int64_t end = includeEnd ? steps : steps - 1;
  last = last > end ? end : last;
  for (int64_t i = first; i <= last; ++i) {
    const int64_t major = major0 + majorStep * i;
    const int64_t minor =
        steps == 0 ? minor0 : minor0 + minorStep * roundedShare(i, minorRun, steps);
    const int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
    if (x < within.left || x >= within.right || y < within.top || y >= within.bottom) continue;
    point(static_cast<int>(x), static_cast<int>(y));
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
// none. Mirror-symmetric about the centre by construction. The sizes must stay below 2^31
// half pixels, as they do within the shapes' coordinate space.
bool ellipseRow(int64_t cx2, int64_t cy2, int64_t width2, int64_t height2, int y, int& x0, int& x1);

}  // namespace ce::gdi::raster
