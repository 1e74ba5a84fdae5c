// Where data lands in a picture: rectangles, the linear map from screen pixels or raw
// readings onto picture pixels, and the round numbers of a picture's scales.
#pragma once
#include "report/affine_fit.h"

namespace ce::cesim {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;

  double right() const { return x + width; }
  double bottom() const { return y + height; }
  // The same centre, `by` larger on every side.
  Rect grown(double by) const { return {x - by, y - by, width + 2 * by, height + 2 * by}; }
};

// Maps the rectangle `from` (screen pixels or raw readings) onto the picture rectangle `to`,
// each axis linearly. Both count y downward: screen rows and raw y grow down the screen,
// as the picture's rows do.
class PlotMapping {
 public:
  PlotMapping(Rect from, Rect to);
  Point2 operator()(Point2 p) const;

 private:
  Rect from_, to_;
  double scaleX_, scaleY_;
};

// The smallest of 1, 2 and 5 times a power of ten that divides 0..`largest` (above 0) in
// at most `most` steps, the last perhaps reaching past it.
double scaleStep(double largest, int most);

// How many times a picture magnifies errors: the largest of 1, 2, 3 and 5 times a power
// of ten that draws the largest error at most `share` of `spacing` long (both in the same
// unit), within 1 and `most`; `most` for no error at all.
int magnification(double largest, double spacing, double share, int most);

// Where `to` is drawn when its offset from `from` is magnified `factor` times.
inline Point2 magnified(Point2 from, Point2 to, double factor) {
  return {from.x + factor * (to.x - from.x), from.y + factor * (to.y - from.y)};
}

}  // namespace ce::cesim
