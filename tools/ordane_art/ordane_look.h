// The look shared by the installer's banner and icon: colours and the touch-target motif.
#pragma once
#include "canvas.h"

namespace art {

inline constexpr Color kDeepBlue{0.035f, 0.118f, 0.259f};
inline constexpr Color kTeal{0.039f, 0.471f, 0.569f};
inline constexpr Color kWhite{1, 1, 1};
inline constexpr Color kMist{0.690f, 0.894f, 0.925f};
inline constexpr Color kAmber{1.0f, 0.690f, 0.125f};

// Concentric rings with a crosshair and an amber touch point in the middle. `rings`
// (1 to 3) keeps small sizes legible.
void drawTarget(Canvas& canvas, Point centre, float radius, float thickness, int rings);

Canvas drawBanner(int width, int height);
Canvas drawIcon(int size);

}  // namespace art
