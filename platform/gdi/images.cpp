// Bitmaps and icons from resource data, and drawing them.
#include "gdi/dc.h"
#include "gdi/decoded_image.h"
#include "gdi/gdi_internal.h"
#include "gdi/image_scale.h"
#include "kernel/scheduler/platform_call.h"

namespace ce::gdi {
namespace {

// Nearest-pixel stretch of an opaque bitmap into `to`, only over its part inside `visible`.
void stretch(Canvas& canvas, const Bitmap& bitmap, const RECT& to, const RECT& visible) {
  // These are the sides of the whole target, not of its visible part, so clipping does not shift
  // the picture. `visible` must lie inside `to`, or the source index would leave the bitmap. A
  // bitmap 2 pixels wide stretched to 5 shows column 0 at offsets 0 to 2 and column 1 at 3 and 4.
  const int64_t width = to.right - to.left, height = to.bottom - to.top;
  for (int y = visible.top; y < visible.bottom; ++y) {
    const int64_t sy = (y - to.top) * int64_t{bitmap.height} / height;
    for (int x = visible.left; x < visible.right; ++x) {
      const int64_t sx = (x - to.left) * int64_t{bitmap.width} / width;
      canvas.fillSpan(x, x + 1, y, bitmap.pixels[sy * bitmap.width + sx]);
    }
  }
}

void blendImage(Canvas& canvas, const std::vector<uint32_t>& argb, int x, int y, int width,
                int height) {
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      const uint32_t p = argb[static_cast<size_t>(j) * width + i];
      // The low 24 bits are the colour and the top byte its straight alpha, so the colour must not
      // already be multiplied by it.
      canvas.blendPixel(x + i, y + j, p & 0xFFFFFF, p >> 24);
    }
}

// Icons are drawn no larger than this; it bounds the work of a scaled draw.
constexpr int kMaxIconDraw = 1024;
// Targets are kept to where rectangle arithmetic cannot overflow.
constexpr int kMaxCoordinate = 1 << 24;

// With these limits x + width is at most 2^25, well within an int. Refusing sizes below 1 also
// keeps stretch and scaleArgb from dividing by zero.
bool reasonable(int x, int y, int width, int height) {
  return width >= 1 && height >= 1 && width <= kMaxCoordinate && height <= kMaxCoordinate &&
         x >= -kMaxCoordinate && x <= kMaxCoordinate && y >= -kMaxCoordinate && y <= kMaxCoordinate;
}

}  // namespace

HBITMAP createBitmapFromDib(const uint8_t* dib, size_t size) {
  if (!dib) return nullptr;
  auto image = decodeDib(std::span(dib, size));
  if (!image) return nullptr;
  Bitmap bitmap{image->width, image->height, std::move(image->argb)};
  // Bitmap pixels are 0x00RRGGBB, so whatever the decoder put in the alpha byte is cleared.
  for (uint32_t& p : bitmap.pixels) p &= 0xFFFFFF;
  // The lock is taken only after decoding, so a large image does not hold up other drawing calls.
  auto guard = lockObjects();
  return static_cast<HBITMAP>(insertObject(Object{std::move(bitmap)}));
}

HICON createIconFromImage(const uint8_t* data, size_t size) {
  if (!data) return nullptr;
  std::span bytes(data, size);
  // The signature alone picks the decoder; anything that is not a PNG is tried as an icon DIB.
  // Unlike a bitmap, the icon keeps its alpha.
  auto image = isPng(bytes) ? decodePng(bytes) : decodeIconDib(bytes);
  if (!image) return nullptr;
  auto guard = lockObjects();
  return static_cast<HICON>(
      insertObject(Object{Icon{image->width, image->height, std::move(image->argb)}}));
}

bool destroyIcon(HICON icon) {
  auto guard = lockObjects();
  // The type check must come first, because eraseObject would remove a pen or a DC just as
  // readily.
  if (!findAs<Icon>(icon)) return false;
  eraseObject(icon);
  return true;
}

bool drawBitmap(HDC hdc, HBITMAP bitmap, int x, int y, int width, int height) {
  if (!reasonable(x, y, width, height)) return false;
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  const Bitmap* b = findAs<Bitmap>(bitmap);
  if (!dc || !b) return false;
  const RECT to{x, y, x + width, y + height};
  drawOn(*dc, [&](Canvas& canvas) {
    // Only the part on the canvas is walked, so a huge target costs no more than its visible
    // pixels. A target wholly outside draws nothing and still counts as success.
    RECT visible = intersection(canvas.bounds(), to);
    if (!isEmpty(visible)) stretch(canvas, *b, to, visible);
  });
  return true;
}

bool drawIconScaled(HDC hdc, HICON icon, int x, int y, int size) {
  if (size > kMaxIconDraw || !reasonable(x, y, size, size)) return false;
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  const Icon* i = findAs<Icon>(icon);
  if (!dc || !i) return false;
  // The full size x size image is built before any clipping, which is why the size has its own,
  // lower limit here.
  std::vector<uint32_t> scaled = scaleArgb(i->argb, i->width, i->height, size, size);
  drawOn(*dc, [&](Canvas& canvas) { blendImage(canvas, scaled, x, y, size, size); });
  return true;
}

}  // namespace ce::gdi

using namespace ce::gdi;

// At the icon's own size.
extern "C" BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  CE_PLATFORM_LEAF("DrawIcon");
  // Held to the end, since dc and icon point into the object table.
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hDC);
  const Icon* icon = findAs<Icon>(hIcon);
  if (!dc || !icon) return FALSE;
  drawOn(*dc,
         [&](Canvas& canvas) { blendImage(canvas, icon->argb, X, Y, icon->width, icon->height); });
  return TRUE;
}
