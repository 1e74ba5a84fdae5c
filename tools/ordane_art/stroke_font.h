// A small geometric stroke font: each glyph is a set of polylines in em units
// (cap height 1, y growing downward from the cap line to the baseline at 1).
#pragma once
#include <string_view>

#include "canvas.h"

namespace art {

struct TextStyle {
  float capHeight;      // pixels
  float weight;         // stroke thickness, pixels
  float letterSpacing;  // em units between glyphs
  Color color;
};

// Draws `text` with its left edge at x and its baseline at `baseline`. Characters the font
// does not have are left out.
void drawText(Canvas& canvas, std::string_view text, float x, float baseline,
              const TextStyle& style);

}  // namespace art
