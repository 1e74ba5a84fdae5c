/*
 * Looks up a device context's pen once and keeps its width, pixel value and, when wide, its stamp,
 * so plotting needs no further lookups. With no pen or a null pen the defaults stay and plot
 * paints nothing.
 */
#include "gdi/stroke.h"

#include "gdi/colour.h"

namespace ce::gdi {

Stroke::Stroke(const DeviceContext& dc) {
  const Pen* pen = findAs<Pen>(dc.pen);
  if (!pen || pen->style == PS_NULL) return;
  none_ = false;
  width_ = pen->width;
  pixel_ = pixelOf(pen->colour);
  if (wide()) stamp_ = raster::penStamp(width_);
}

void Stroke::plot(Canvas& canvas, int x, int y) const {
  if (none_) return;
  if (!wide()) {
    canvas.fillSpan(x, x + 1, y, pixel_);
    return;
  }
  for (const raster::StampRow& row : stamp_)
    canvas.fillSpan(x + row.dx0, x + row.dx1, y + row.dy, pixel_);
}

std::optional<uint32_t> brushPixel(HGDIOBJ brush) {
  const Brush* b = findAs<Brush>(brush);
  if (!b || b->hollow) return std::nullopt;
  return pixelOf(b->colour);
}

}  // namespace ce::gdi
