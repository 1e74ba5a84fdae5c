// What one drawing operation writes through: a DC's surface seen in the DC's logical
// coordinates, every pixel clipped to the surface, the DC's region and an optional limit.
#pragma once
#include <cstdint>

#include <windows.h>

#include "gdi/region.h"
#include "gdi/surface.h"

namespace ce::gdi {

class Canvas {
 public:
  // `region` (surface coordinates) may be null: the whole surface is drawable.
  Canvas(const Surface& surface, POINT origin, const Region* region);

  // Narrows the drawable area to a logical rectangle (text clipped to its box).
  void limitTo(const RECT& logical);

  void fillSpan(int x0, int x1, int y, uint32_t pixel);  // [x0, x1) on row y
  void fillRect(const RECT& logical, uint32_t pixel);
  void blendPixel(int x, int y, uint32_t pixel, uint32_t alpha);
  bool read(int x, int y, uint32_t& pixel) const;  // false outside the drawable area
  RECT bounds() const;                             // logical; holds every drawable pixel
  // The bounds grown by `margin` on every side: where a pen of that reach can still touch.
  RECT boundsWithin(int margin) const;

 private:
  bool drawable(int64_t sx, int64_t sy) const;

  Surface surface_;
  POINT origin_;
  const Region* region_;
  RECT limit_;  // surface coordinates
};

}  // namespace ce::gdi
