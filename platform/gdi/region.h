// A visible region: disjoint screen rectangles (right and bottom edges excluded).
#pragma once
#include <algorithm>
#include <vector>

#include <windows.h>

namespace ce::gdi {

class Region {
 public:
  Region() = default;
  // Overlapping parts are kept once, so blending never hits a pixel twice.
  explicit Region(const std::vector<RECT>& rects);

  const std::vector<RECT>& rects() const { return rects_; }
  bool contains(int x, int y) const;

  // Calls f(x0, x1) for each part of the span [x0, x1) on row y inside the region.
  template <class F>
  void clipSpan(int x0, int x1, int y, F&& f) const {
    for (const RECT& r : rects_) {
      if (y < r.top || y >= r.bottom) continue;
      int a = std::max<int>(x0, r.left);
      int b = std::min<int>(x1, r.right);
      if (a < b) f(a, b);
    }
  }

 private:
  std::vector<RECT> rects_;
};

bool isEmpty(const RECT& r);
RECT intersection(const RECT& a, const RECT& b);

}  // namespace ce::gdi
