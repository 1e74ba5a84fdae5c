// The pixels a Rectangle or Ellipse call spans: corners in any order, right and bottom
// edges left out, and one pixel less each way without a pen, as on the device.
#pragma once
#include <algorithm>

#include <windows.h>

namespace ce::gdi {

inline RECT shapeBox(int left, int top, int right, int bottom, bool withPen) {
  RECT box{std::min(left, right), std::min(top, bottom), std::max(left, right),
           std::max(top, bottom)};
  if (!withPen) {
    --box.right;
    --box.bottom;
  }
  return box;
}

}  // namespace ce::gdi
