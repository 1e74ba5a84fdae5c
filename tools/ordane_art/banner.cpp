// The dialog's banner: product name and line on a blue gradient, a touch target at right.
#include "ordane_look.h"
#include "stroke_font.h"

namespace art {

Canvas drawBanner(int width, int height) {
  Canvas canvas(width, height);
  float w = static_cast<float>(width), h = static_cast<float>(height);
  canvas.fillGradient({0, 0}, kDeepBlue, {w, h}, kTeal);
  Point target{w - 38, h * 0.46f};
  canvas.glow(target, 52, {1, 1, 1, 0.22f});
  drawTarget(canvas, target, 25, 2.0f, 3);

  TextStyle name{27, 3.9f, 0.16f, kWhite};
  drawText(canvas, "Ordane", 14, 49, name);
  TextStyle line{7, 1.15f, 0.32f, kMist};
  drawText(canvas, "TOUCH DRIVER SETUP", 15, 68, line);

  // An amber rule along the bottom edge.
  canvas.strokes({{{0, h - 2}, {w, h - 2}}}, 3, kAmber);
  return canvas;
}

}  // namespace art
