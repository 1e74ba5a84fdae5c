// Creating, finding and deleting pens, brushes and the other drawing objects.
#include <cstring>

#include "gdi/objects.h"
#include "kernel/scheduler/platform_call.h"

using namespace ce::gdi;

extern "C" {

// A width of 0 or less draws one pixel wide, as on the device; PS_DASH draws solid.
// Widths above kMaxPenWidth are refused: the pen's brush is built pixel by pixel.
HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  CE_PLATFORM_LEAF("CreatePen");
  if (iStyle != PS_SOLID && iStyle != PS_DASH && iStyle != PS_NULL) return nullptr;
  if (cWidth > kMaxPenWidth) return nullptr;
  auto guard = lockObjects();
  return static_cast<HPEN>(
      insertObject(Object{Pen{iStyle, cWidth < 1 ? 1 : cWidth, color & 0xFFFFFF}}));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  CE_PLATFORM_LEAF("CreateSolidBrush");
  auto guard = lockObjects();
  return static_cast<HBRUSH>(insertObject(Object{Brush{false, color & 0xFFFFFF}}));
}

HGDIOBJ WINAPI GetStockObject(int i) {
  CE_PLATFORM_LEAF("GetStockObject");
  if (i < 0) return nullptr;
  auto guard = lockObjects();
  return stockObject(i);
}

// Stock objects are not deleted (harmless, so TRUE); an object still selected into a DC
// is refused and stays alive, so a leak of it shows in the counts. Icons are freed too,
// as DestroyIcon does.
BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  CE_PLATFORM_LEAF("DeleteObject");
  auto guard = lockObjects();
  Object* object = findObject(ho);
  if (!object || std::holds_alternative<DeviceContext>(object->value)) return FALSE;
  if (object->stock) return TRUE;
  if (object->selections > 0) return FALSE;
  eraseObject(ho);
  return TRUE;
}

// Bitmaps only: they are kept at the screen's 32 bits per pixel.
int WINAPI GetObjectW(HGDIOBJ h, int c, LPVOID pv) {
  CE_PLATFORM_LEAF("GetObjectW");
  auto guard = lockObjects();
  const Bitmap* bitmap = findAs<Bitmap>(h);
  if (!bitmap) return 0;
  if (!pv) return sizeof(BITMAP);
  if (c < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP info{};
  info.bmType = 0;
  info.bmWidth = bitmap->width;
  info.bmHeight = bitmap->height;
  info.bmWidthBytes = bitmap->width * 4;
  info.bmPlanes = 1;
  info.bmBitsPixel = 32;
  info.bmBits = nullptr;
  std::memcpy(pv, &info, sizeof info);
  return sizeof(BITMAP);
}

}  // extern "C"
