// Ellipse: the pixels whose centres lie inside the ellipse inscribed in the box, filled
// with the brush; the outline is the rim of that set for a one-pixel pen, and for a wider
// pen a ring of the pen's width centred on the rim (an even width reaches one pixel
// further out than in). Both are mirror-symmetric.
#include <algorithm>
#include <utility>

#include "gdi/dc.h"
#include "gdi/region.h"
#include "gdi/shape_box.h"
#include "gdi/stroke.h"
#include "kernel/scheduler/platform_call.h"

using namespace ce::gdi;

namespace {

struct Span {
  int x0 = 0;
  int x1 = 0;  // exclusive; x0 == x1 is empty
};

struct Oval {
  int64_t cx2, cy2, width2, height2;  // centre and size, doubled

  Span row(int y) const {
    Span s;
    if (!raster::ellipseRow(cx2, cy2, width2, height2, y, s.x0, s.x1)) s = {};
    return s;
  }
  // The same centre, `halfPixels` / 2 pixels wider and higher.
  Oval grown(int64_t halfPixels) const {
    return Oval{cx2, cy2, width2 + halfPixels, height2 + halfPixels};
  }
};

// Paints `outer` less `inner` (a sub-span of it, or empty) on row y.
void fillDifference(Canvas& canvas, int y, Span outer, Span inner, uint32_t pixel) {
  if (inner.x0 >= inner.x1) {
    canvas.fillSpan(outer.x0, outer.x1, y, pixel);
    return;
  }
  canvas.fillSpan(outer.x0, inner.x0, y, pixel);
  canvas.fillSpan(inner.x1, outer.x1, y, pixel);
}

Span intersect(Span a, Span b) {
  Span s{std::max(a.x0, b.x0), std::min(a.x1, b.x1)};
  return s.x0 < s.x1 ? s : Span{};
}

// Rows [top, bottom) of `box` grown by `margin`, cut to where the canvas can show them.
std::pair<int, int> rowsOf(const Canvas& canvas, const RECT& box, int margin) {
  const RECT visible = canvas.bounds();
  return {static_cast<int>(std::max<int64_t>(int64_t{box.top} - margin, visible.top)),
          static_cast<int>(std::min<int64_t>(int64_t{box.bottom} + margin, visible.bottom))};
}

// The rim: pixels of the set with a horizontal or vertical neighbour outside it.
void rim(Canvas& canvas, const Oval& oval, const RECT& box, uint32_t pixel) {
  const auto [top, bottom] = rowsOf(canvas, box, 0);
  for (int y = top; y < bottom; ++y) {
    Span here = oval.row(y);
    Span inner =
        intersect(intersect(Span{here.x0 + 1, here.x1 - 1}, oval.row(y - 1)), oval.row(y + 1));
    fillDifference(canvas, y, here, inner, pixel);
  }
}

// A ring from radius r - w/2 - 1/4 to r + w/2 - 1/4 (r the box's half size): about the
// rim's pixel centres, with thresholds off the half-pixel distances where pixel centres
// on the axes lie, so that every row and column crosses exactly `width` pixels of it.
void ring(Canvas& canvas, const Oval& oval, const RECT& box, int width, uint32_t pixel) {
  Oval outer = oval.grown(2 * width - 1), inner = oval.grown(-2 * width - 1);
  const auto [top, bottom] = rowsOf(canvas, box, width);
  for (int y = top; y < bottom; ++y)
    fillDifference(canvas, y, outer.row(y), intersect(outer.row(y), inner.row(y)), pixel);
}

}  // namespace

extern "C" BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  CE_PLATFORM_LEAF("Ellipse");
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  if (!dc || !inCoordinateSpace(left, top, right, bottom)) return FALSE;
  Stroke stroke(*dc);
  RECT box = shapeBox(left, top, right, bottom, !stroke.none());
  if (isEmpty(box)) return TRUE;
  Oval oval{int64_t{box.left} + box.right, int64_t{box.top} + box.bottom,
            2 * (int64_t{box.right} - box.left), 2 * (int64_t{box.bottom} - box.top)};
  auto fill = brushPixel(dc->brush);
  drawOn(*dc, [&](Canvas& canvas) {
    if (fill) {
      const auto [top, bottom] = rowsOf(canvas, box, 0);
      for (int y = top; y < bottom; ++y) {
        Span s = oval.row(y);
        canvas.fillSpan(s.x0, s.x1, y, *fill);
      }
    }
    if (stroke.none()) return;
    if (stroke.wide())
      ring(canvas, oval, box, stroke.width(), stroke.pixel());
    else
      rim(canvas, oval, box, stroke.pixel());
  });
  return TRUE;
}
