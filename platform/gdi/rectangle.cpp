// Rectangle: the interior with the brush, then the outline with the pen, which is centred
// on the outermost pixels of the box (a wider pen straddles them).
#include <algorithm>

#include "gdi/dc.h"
#include "gdi/region.h"
#include "gdi/shape_box.h"
#include "gdi/stroke.h"
#include "kernel/scheduler/platform_call.h"

using namespace ce::gdi;

namespace {

void outline(Canvas& canvas, const Stroke& stroke, const RECT& box) {
  const int right = box.right - 1, bottom = box.bottom - 1;
  // Only the part of the box the pen can still reach on the canvas is walked.
  const RECT reach = intersection(box, canvas.boundsWithin(stroke.width()));
  if (!stroke.wide()) {
    canvas.fillSpan(box.left, box.right, box.top, stroke.pixel());
    if (bottom > box.top) canvas.fillSpan(box.left, box.right, bottom, stroke.pixel());
    for (int y = std::max<int>(box.top + 1, reach.top); y < std::min<int>(bottom, reach.bottom);
         ++y) {
      canvas.fillSpan(box.left, box.left + 1, y, stroke.pixel());
      if (right > box.left) canvas.fillSpan(right, right + 1, y, stroke.pixel());
    }
    return;
  }
  for (int x = reach.left; x < reach.right; ++x) {
    stroke.plot(canvas, x, box.top);
    stroke.plot(canvas, x, bottom);
  }
  for (int y = std::max<int>(box.top + 1, reach.top); y < std::min<int>(bottom, reach.bottom);
       ++y) {
    stroke.plot(canvas, box.left, y);
    stroke.plot(canvas, right, y);
  }
}

}  // namespace

extern "C" BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  CE_PLATFORM_LEAF("Rectangle");
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  if (!dc || !inCoordinateSpace(left, top, right, bottom)) return FALSE;
  Stroke stroke(*dc);
  RECT box = shapeBox(left, top, right, bottom, !stroke.none());
  if (isEmpty(box)) return TRUE;
  auto fill = brushPixel(dc->brush);
  drawOn(*dc, [&](Canvas& canvas) {
    if (fill) canvas.fillRect(box, *fill);
    if (!stroke.none()) outline(canvas, stroke, box);
  });
  return TRUE;
}
