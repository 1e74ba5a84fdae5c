// The program icon: the touch target on a rounded blue tile.
#include "ordane_look.h"

namespace art {

Canvas drawIcon(int size) {
  Canvas canvas(size, size);
  float s = static_cast<float>(size);
  canvas.fillGradient({0, 0}, kTeal, {s, s}, kDeepBlue);
  // Fewer, bolder rings at small sizes.
  int rings = size >= 48 ? 3 : size >= 24 ? 2 : 1;
  float thickness = size >= 32 ? s / 24 : 1.3f;
  drawTarget(canvas, {s / 2, s / 2}, s * 0.30f, thickness, rings);
  canvas.clipRoundedRect(0.5f, 0.5f, s - 0.5f, s - 0.5f, s * 0.2f);
  return canvas;
}

}  // namespace art
