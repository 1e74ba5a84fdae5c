/*
 * Builds a region by cutting each new rectangle against those already kept and storing only what
 * is left over.
 */
#include "gdi/region.h"

namespace ce::gdi {
namespace {

// The parts of `a` outside `b`, appended to `out`.
void subtract(const RECT& a, const RECT& b, std::vector<RECT>& out) {
  RECT cut = intersection(a, b);
  if (isEmpty(cut)) {
    out.push_back(a);
    return;
  }
  // The bands above and below take the full width of `a`; left and right take only the rows of the
  // cut, so no two parts overlap. Cutting {2, 2, 4, 4} from {0, 0, 10, 10} leaves all four.
  const RECT parts[] = {{a.left, a.top, a.right, cut.top},           // above
                        {a.left, cut.bottom, a.right, a.bottom},     // below
                        {a.left, cut.top, cut.left, cut.bottom},     // left
                        {cut.right, cut.top, a.right, cut.bottom}};  // right
  for (const RECT& p : parts)
    if (!isEmpty(p)) out.push_back(p);
}

}  // namespace

bool isEmpty(const RECT& r) {
  // Inverted counts as empty, which is how intersection reports rectangles that do not meet.
  return r.left >= r.right || r.top >= r.bottom;
}

RECT intersection(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

Region::Region(const std::vector<RECT>& rects) {
  for (const RECT& r : rects) {
    std::vector<RECT> pieces{r};
    for (const RECT& kept : rects_) {
      std::vector<RECT> next;
      for (const RECT& p : pieces) subtract(p, kept, next);
      pieces = std::move(next);
    }
    // Added only after the loop over rects_ ends, since growing the vector inside it would
    // invalidate the iteration.
    for (const RECT& p : pieces)
      if (!isEmpty(p)) rects_.push_back(p);
  }
}

bool Region::contains(int x, int y) const {
  return std::any_of(rects_.begin(), rects_.end(), [&](const RECT& r) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  });
}

}  // namespace ce::gdi
