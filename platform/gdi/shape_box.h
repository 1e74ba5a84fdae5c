// The pixels a Rectangle or Ellipse call spans: corners in any order, right and bottom
// edges left out, and one pixel less each way without a pen, as on the device.
#pragma once
#include <algorithm>

#include <windows.h>

namespace ce::gdi {

// Shapes take coordinates within +-2^27, the platform's coordinate space; the ellipse
// arithmetic relies on it.
constexpr int kMaxShapeCoordinate = 1 << 27;

inline bool inCoordinateSpace(int left, int top, int right, int bottom) {
  for (int v : {left, top, right, bottom})
    if (v < -kMaxShapeCoordinate || v > kMaxShapeCoordinate) return false;
  return true;
}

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
