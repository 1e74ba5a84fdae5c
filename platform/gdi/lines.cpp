// Lines: one-pixel lines leave out their end point; wider pens sweep a round brush
// from end to end, so both ends get a cap.
#include "gdi/dc.h"
#include "gdi/stroke.h"
#include "kernel/scheduler/platform_call.h"

using namespace ce::gdi;

namespace {

void drawSegment(Canvas& canvas, const Stroke& stroke, POINT from, POINT to) {
  raster::line(from, to, stroke.wide(), canvas.boundsWithin(stroke.width()),
               [&](int x, int y) { stroke.plot(canvas, x, y); });
}

}  // namespace

extern "C" {

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  CE_PLATFORM_LEAF("LineTo");
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  if (!dc) return FALSE;
  Stroke stroke(*dc);
  POINT from = dc->position;
  dc->position = POINT{x, y};
  if (!stroke.none())
    drawOn(*dc, [&](Canvas& canvas) { drawSegment(canvas, stroke, from, POINT{x, y}); });
  return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
  CE_PLATFORM_LEAF("Polyline");
  if (!apt || cpt < 2) return FALSE;
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  if (!dc) return FALSE;
  Stroke stroke(*dc);
  if (!stroke.none())
    drawOn(*dc, [&](Canvas& canvas) {
      for (int i = 1; i < cpt; ++i) drawSegment(canvas, stroke, apt[i - 1], apt[i]);
    });
  return TRUE;
}

}  // extern "C"
