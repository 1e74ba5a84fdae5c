/*
 * Does the rectangle arithmetic behind visibility and update areas. Right and bottom edges are
 * exclusive, so rectangles that only touch do not overlap. The region functions build on the
 * single-rectangle ones and rely on their input being disjoint to give disjoint output; they drop
 * empty pieces but do not merge neighbours, so a list can grow as it is cut.
 */
#include "gwes/region.h"

#include <algorithm>

namespace ce::gwes {

bool isEmpty(const RECT& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

RECT intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (isEmpty(r)) return RECT{0, 0, 0, 0};
  return r;
}

RECT offset(RECT r, int dx, int dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
  return r;
}

RECT bounds(const Region& region) {
  RECT b{0, 0, 0, 0};
  // The first rectangle replaces the zero one, which would otherwise pull the bounds to (0, 0). An
  // empty region returns all zeros.
  bool first = true;
  for (const RECT& r : region) {
    if (first) {
      b = r;
      first = false;
      continue;
    }
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

Region subtract(const Region& region, const RECT& cut) {
  Region out;
  for (const RECT& r : region) {
    RECT i = intersect(r, cut);
    if (isEmpty(i)) {
      out.push_back(r);
      continue;
    }
    // Up to four pieces around the cut: above, below, left and right of it.
    if (r.top < i.top) out.push_back(RECT{r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom) out.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
    if (r.left < i.left) out.push_back(RECT{r.left, i.top, i.left, i.bottom});
    if (i.right < r.right) out.push_back(RECT{i.right, i.top, r.right, i.bottom});
  }
  return out;
}

Region intersect(const Region& region, const RECT& clip) {
  Region out;
  for (const RECT& r : region) {
    RECT i = intersect(r, clip);
    if (!isEmpty(i)) out.push_back(i);
  }
  return out;
}

Region intersect(const Region& region, const Region& clip) {
  Region out;
  for (const RECT& c : clip)
    for (const RECT& r : intersect(region, c)) out.push_back(r);
  return out;
}

void add(Region& region, const RECT& rect) {
  if (isEmpty(rect)) return;
  Region pieces{rect};
  // Only what the region lacks is appended: adding {5, 0, 15, 10} to {0, 0, 10, 10} stores {10, 0,
  // 15, 10}.
  for (const RECT& r : region) pieces = subtract(pieces, r);
  region.insert(region.end(), pieces.begin(), pieces.end());
}

Region offset(const Region& region, int dx, int dy) {
  Region out;
  out.reserve(region.size());
  for (const RECT& r : region) out.push_back(offset(r, dx, dy));
  return out;
}

}  // namespace ce::gwes
