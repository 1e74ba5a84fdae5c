// Glyphs and metrics of the platform's one face, DejaVu Sans (regular and bold), found
// through fontconfig and rendered by FreeType, anti-aliased. Needs lockObjects().
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "gdi/objects.h"

namespace ce::gdi::fonts {

struct Glyph {
  int advance = 0;  // from this glyph's origin to the next one's
  int left = 0;     // the coverage's left edge, right of the origin
  int top = 0;      // its top edge, above the baseline
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // width x height, 0 (none) to 255 (full)
};

struct Metrics {
  int ascent = 0;  // baseline below the top of the text cell
  int height = 0;  // of the text cell
  int averageWidth = 0;
};

// Null when the face is missing (no fonts on the host): text then draws nothing.
const Glyph* glyph(const Font& font, char32_t c);
Metrics metrics(const Font& font);

// The code points of UTF-16 text; unpaired surrogates become U+FFFD.
std::u32string decode(std::u16string_view text);
// Pixels from one glyph's origin to the next; half the height when the face is missing.
int advance(const Font& font, char32_t c);
// Width in pixels of a line of text.
int width(const Font& font, std::u32string_view text);

}  // namespace ce::gdi::fonts
