#include "ordane_look.h"

namespace art {

void drawTarget(Canvas& canvas, Point centre, float radius, float thickness, int rings) {
  for (int i = 0; i < rings; ++i) {
    float alpha = 0.95f - 0.25f * i;
    canvas.ring(centre, radius * (rings - i) / rings, thickness, {1, 1, 1, alpha});
  }
  // The crosshair stops short of the touch point so the point stands free.
  float gap = radius * 0.28f;
  float reach = radius * 1.18f;
  canvas.strokes({{{centre.x - reach, centre.y}, {centre.x - gap, centre.y}},
                  {{centre.x + gap, centre.y}, {centre.x + reach, centre.y}},
                  {{centre.x, centre.y - reach}, {centre.x, centre.y - gap}},
                  {{centre.x, centre.y + gap}, {centre.x, centre.y + reach}}},
                 thickness, {1, 1, 1, 0.85f});
  canvas.disc(centre, radius * 0.16f + thickness * 0.5f, kAmber);
}

}  // namespace art
