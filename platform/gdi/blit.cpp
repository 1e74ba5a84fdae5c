// BitBlt: a copy from one DC to another (SRCCOPY only), clipped on both sides.
#include <optional>

#include "gdi/dc.h"
#include "kernel/scheduler/platform_call.h"

using namespace ce::gdi;

extern "C" BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1,
                              DWORD rop) {
  CE_PLATFORM_LEAF("BitBlt");
  if (rop != SRCCOPY || cx < 0 || cy < 0) return FALSE;
  auto guard = lockObjects();
  DeviceContext* target = findDC(hdc);
  DeviceContext* source = findDC(hdcSrc);
  if (!target || !source) return FALSE;
  // Copy out what the source can give first: source and target may be the same pixels.
  RECT from{};
  std::vector<std::optional<uint32_t>> pixels;
  readFrom(*source, [&](Canvas& canvas) {
    from = intersection(canvas.bounds(), RECT{x1, y1, x1 + cx, y1 + cy});
    if (isEmpty(from)) return;
    pixels.resize(static_cast<size_t>(from.right - from.left) * (from.bottom - from.top));
    size_t i = 0;
    for (int sy = from.top; sy < from.bottom; ++sy)
      for (int sx = from.left; sx < from.right; ++sx, ++i) {
        uint32_t p = 0;
        if (canvas.read(sx, sy, p)) pixels[i] = p;
      }
  });
  if (pixels.empty()) return TRUE;
  drawOn(*target, [&](Canvas& canvas) {
    size_t i = 0;
    for (int sy = from.top; sy < from.bottom; ++sy)
      for (int sx = from.left; sx < from.right; ++sx, ++i)
        if (pixels[i]) {
          const int tx = x + (sx - x1), ty = y + (sy - y1);
          canvas.fillSpan(tx, tx + 1, ty, *pixels[i]);
        }
  });
  return TRUE;
}
