/*
 * Draws and reads pixels given in logical coordinates: adding the origin gives surface
 * coordinates, which are then clipped to limit_ and, if there is one, to the region. limit_ starts
 * as the whole surface and limitTo can only shrink it. Rectangles are drawn as spans, while
 * single-pixel access goes through drawable.
 */
#include "gdi/canvas.h"

#include <algorithm>
#include <cstdint>

#include "gdi/colour.h"

namespace ce::gdi {

Canvas::Canvas(const Surface& surface, POINT origin, const Region* region)
    : surface_(surface),
      origin_(origin),
      region_(region),
      limit_{0, 0, surface.width, surface.height} {}

namespace {

// a + b, held to the range of LONG.
LONG saturated(int64_t a, int64_t b) {
  return static_cast<LONG>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

}  // namespace

void Canvas::limitTo(const RECT& logical) {
  // Saturating keeps a huge rectangle huge: a right edge of INT32_MAX with origin 10 stays
  // INT32_MAX instead of wrapping negative and emptying the limit.
  limit_ = intersection(
      limit_, RECT{saturated(logical.left, origin_.x), saturated(logical.top, origin_.y),
                   saturated(logical.right, origin_.x), saturated(logical.bottom, origin_.y)});
}

void Canvas::fillSpan(int x0, int x1, int y, uint32_t pixel) {
  const int64_t sy = int64_t{y} + origin_.y;
  if (sy < limit_.top || sy >= limit_.bottom) return;
  const int a = static_cast<int>(std::max<int64_t>(int64_t{x0} + origin_.x, limit_.left));
  const int b = static_cast<int>(std::min<int64_t>(int64_t{x1} + origin_.x, limit_.right));
  if (a >= b) return;
  uint32_t* row = &surface_.at(0, static_cast<int>(sy));
  if (!region_) {
    std::fill(row + a, row + b, pixel);
    return;
  }
  region_->clipSpan(a, b, static_cast<int>(sy),
                    [&](int from, int to) { std::fill(row + from, row + to, pixel); });
}

void Canvas::fillRect(const RECT& logical, uint32_t pixel) {
  // Clipping first keeps the loop to rows that can show, however tall the rectangle is.
  const RECT r = intersection(logical, bounds());
  for (int y = r.top; y < r.bottom; ++y) fillSpan(r.left, r.right, y, pixel);
}

bool Canvas::drawable(int64_t sx, int64_t sy) const {
  if (sx < limit_.left || sx >= limit_.right || sy < limit_.top || sy >= limit_.bottom)
    return false;
  return !region_ || region_->contains(static_cast<int>(sx), static_cast<int>(sy));
}

void Canvas::blendPixel(int x, int y, uint32_t pixel, uint32_t alpha) {
  const int64_t sx = int64_t{x} + origin_.x, sy = int64_t{y} + origin_.y;
  // The test runs on the 64-bit sums, so the casts below see only values within the surface.
  if (alpha == 0 || !drawable(sx, sy)) return;
  uint32_t& target = surface_.at(static_cast<int>(sx), static_cast<int>(sy));
  target = blend(target, pixel, alpha);
}

bool Canvas::read(int x, int y, uint32_t& pixel) const {
  const int64_t sx = int64_t{x} + origin_.x, sy = int64_t{y} + origin_.y;
  if (!drawable(sx, sy)) return false;
  pixel = surface_.at(static_cast<int>(sx), static_cast<int>(sy));
  return true;
}

RECT Canvas::bounds() const {
  return boundsWithin(0);
}

RECT Canvas::boundsWithin(int margin) const {
  // Going back to logical coordinates subtracts the origin: limit_ 0 to 100, origin 30 and margin
  // 5 give -35 to 75.
  return RECT{saturated(limit_.left, -int64_t{origin_.x} - margin),
              saturated(limit_.top, -int64_t{origin_.y} - margin),
              saturated(limit_.right, -int64_t{origin_.x} + margin),
              saturated(limit_.bottom, -int64_t{origin_.y} + margin)};
}

}  // namespace ce::gdi
