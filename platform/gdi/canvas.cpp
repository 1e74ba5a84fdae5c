#include "gdi/canvas.h"

#include <algorithm>

#include "gdi/colour.h"

namespace ce::gdi {

Canvas::Canvas(const Surface& surface, POINT origin, const Region* region)
    : surface_(surface),
      origin_(origin),
      region_(region),
      limit_{0, 0, surface.width, surface.height} {}

void Canvas::limitTo(const RECT& logical) {
  RECT r{logical.left + origin_.x, logical.top + origin_.y, logical.right + origin_.x,
         logical.bottom + origin_.y};
  limit_ = intersection(limit_, r);
}

void Canvas::fillSpan(int x0, int x1, int y, uint32_t pixel) {
  int sy = y + origin_.y;
  if (sy < limit_.top || sy >= limit_.bottom) return;
  int a = std::max<int>(x0 + origin_.x, limit_.left);
  int b = std::min<int>(x1 + origin_.x, limit_.right);
  if (a >= b) return;
  uint32_t* row = &surface_.at(0, sy);
  if (!region_) {
    std::fill(row + a, row + b, pixel);
    return;
  }
  region_->clipSpan(a, b, sy, [&](int from, int to) { std::fill(row + from, row + to, pixel); });
}

void Canvas::fillRect(const RECT& logical, uint32_t pixel) {
  for (int y = logical.top; y < logical.bottom; ++y)
    fillSpan(logical.left, logical.right, y, pixel);
}

bool Canvas::drawable(int sx, int sy) const {
  if (sx < limit_.left || sx >= limit_.right || sy < limit_.top || sy >= limit_.bottom)
    return false;
  return !region_ || region_->contains(sx, sy);
}

void Canvas::blendPixel(int x, int y, uint32_t pixel, uint32_t alpha) {
  int sx = x + origin_.x;
  int sy = y + origin_.y;
  if (alpha == 0 || !drawable(sx, sy)) return;
  uint32_t& target = surface_.at(sx, sy);
  target = blend(target, pixel, alpha);
}

bool Canvas::read(int x, int y, uint32_t& pixel) const {
  int sx = x + origin_.x;
  int sy = y + origin_.y;
  if (!drawable(sx, sy)) return false;
  pixel = surface_.at(sx, sy);
  return true;
}

RECT Canvas::bounds() const {
  return RECT{limit_.left - origin_.x, limit_.top - origin_.y, limit_.right - origin_.x,
              limit_.bottom - origin_.y};
}

}  // namespace ce::gdi
