// FillRect and single pixels.
#include "gdi/colour.h"
#include "gdi/dc.h"
#include "gdi/stroke.h"
#include "kernel/scheduler/platform_call.h"

using namespace ce::gdi;

extern "C" {

// The right and bottom edges are left out; an inverted rectangle fills nothing.
int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  CE_PLATFORM_LEAF("FillRect");
  if (!lprc) return 0;
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hDC);
  if (!dc || !findAs<Brush>(hbr)) return 0;
  auto fill = brushPixel(hbr);
  if (fill) drawOn(*dc, [&](Canvas& canvas) { canvas.fillRect(*lprc, *fill); });
  return 1;
}

// The colour set, or CLR_INVALID when the pixel lies outside what the DC may draw.
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  CE_PLATFORM_LEAF("SetPixel");
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  if (!dc) return CLR_INVALID;
  bool inside = false;
  drawOn(*dc, [&](Canvas& canvas) {
    uint32_t old = 0;
    inside = canvas.read(x, y, old);
    if (inside) canvas.fillSpan(x, x + 1, y, pixelOf(color));
  });
  return inside ? color & 0xFFFFFF : CLR_INVALID;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  CE_PLATFORM_LEAF("GetPixel");
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  if (!dc) return CLR_INVALID;
  uint32_t pixel = 0;
  bool inside = false;
  readFrom(*dc, [&](Canvas& canvas) { inside = canvas.read(x, y, pixel); });
  return inside ? colorRefOf(pixel) : CLR_INVALID;
}

}  // extern "C"
