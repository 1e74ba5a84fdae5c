// What the window system needs of the drawing layer beyond the public GDI calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <windows.h>

namespace ce::gdi {

// A device context that draws into the framebuffer with (0, 0) at `origin` (screen
// coordinates) and only inside `visible` (screen rectangles, the window's visible region;
// overlaps are fine). It starts with BLACK_PEN, WHITE_BRUSH, SYSTEM_FONT, black text on an
// opaque white background, and counts in "dcs" until released.
HDC createWindowDC(POINT origin, std::vector<RECT> visible);
// Replace the visible region of a live DC (the window moved or was covered).
void setVisibleRegion(HDC dc, POINT origin, std::vector<RECT> visible);
// Release a DC made by createWindowDC; objects still selected into it are deselected.
bool releaseWindowDC(HDC dc);

// Fonts for captions and controls (DejaVu Sans through fontconfig and FreeType).
// `pixelHeight` is the em size, 1 to 512 (else nullptr); 10 pixels average 6 x 13, the usual
// dialog base units. A GDI object: DeleteObject frees it.
HFONT createFont(int pixelHeight, bool bold);
// Average character width (of a-z and A-Z) and cell height in pixels, for dialog base
// units; {0, 0} for a bad handle.
SIZE fontMetrics(HFONT font);

// A bitmap from a packed DIB (BITMAPINFOHEADER, colour table, bits) as stored in a
// BITMAP resource; nullptr when the DIB is malformed.
HBITMAP createBitmapFromDib(const uint8_t* dib, size_t size);
// An icon from one RT_ICON image (a DIB of 32 bits with its AND mask, or a PNG); nullptr
// when the data is malformed. Other DIB depths work too, their mask giving transparency.
HICON createIconFromImage(const uint8_t* data, size_t size);
// Frees an icon, and nothing else (what DestroyIcon should call). DeleteObject frees
// icons too.
bool destroyIcon(HICON icon);
// The bitmap stretched (nearest pixel) into the rectangle; false for bad handles or sizes.
bool drawBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height);
// The icon resampled to size x size and blended by its alpha; DrawIcon uses its own size.
bool drawIconScaled(HDC dc, HICON icon, int x, int y, int size);

}  // namespace ce::gdi
