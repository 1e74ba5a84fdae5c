/*
 * Renders single characters with FreeType and measures text from the results. Each weight's face
 * is looked up on first use; glyphs and metrics are cached by weight and pixel height, and since
 * every width comes from glyph(), measuring fills the glyph cache too. Without a face, glyph()
 * gives null and measurements fall back to fractions of the pixel height. The caches and faces are
 * shared and not locked here, so calls must not overlap.
 */
#include "gdi/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <string>
#include <tuple>

namespace ce::gdi::fonts {
namespace {

// FreeType state lives as long as the process: other threads may draw text until exit.
struct Engine {
  FT_Library library = nullptr;
  FT_Face faces[2] = {nullptr, nullptr};  // regular, bold
  bool tried[2] = {false, false};
  std::map<std::tuple<bool, int, char32_t>, Glyph> glyphs;
  std::map<std::tuple<bool, int>, Metrics> metrics;
};

Engine& engine() {
  static Engine* e = new Engine;
  return *e;
}

// The file fontconfig offers for the face, or an empty string.
std::string findFile(bool bold) {
  if (!FcInit()) return {};
  const char* name = bold ? "DejaVu Sans:weight=bold" : "DejaVu Sans:weight=regular";
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
  if (!pattern) return {};
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  FcChar8* path = nullptr;
  // path points into match, so the text is copied before the pattern is destroyed. Fontconfig
  // offers its nearest match, which may be another family than the one named.
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
    file = reinterpret_cast<const char*>(path);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

FT_Face face(const Font& font, Engine& e) {
  const int style = font.bold ? 1 : 0;
  if (!e.tried[style]) {
    // Set before the attempt, so that a failed search is not repeated for each character.
    e.tried[style] = true;
    if (!e.library && FT_Init_FreeType(&e.library) != 0) e.library = nullptr;
    std::string file = findFile(font.bold);
    if (e.library && !file.empty() && FT_New_Face(e.library, file.c_str(), 0, &e.faces[style]) != 0)
      e.faces[style] = nullptr;
  }
  FT_Face f = e.faces[style];
  // The size is state of the face, which all heights share, so it is set again on each call.
  if (f && FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(font.pixelHeight)) != 0) return nullptr;
  return f;
}

int pixels(FT_Pos value26_6) {
  // The value counts 64ths of a pixel, and adding 32 rounds to the nearest: 100 gives 132 >> 6 =
  // 2.
  return static_cast<int>((value26_6 + 32) >> 6);
}

}  // namespace

const Glyph* glyph(const Font& font, char32_t c) {
  Engine& e = engine();
  auto key = std::make_tuple(font.bold, font.pixelHeight, c);
  if (auto it = e.glyphs.find(key); it != e.glyphs.end()) return &it->second;
  FT_Face f = face(font, e);
  if (!f) return nullptr;
  // U+FFFD is tried only when loading c reports an error; a character the font lacks normally
  // loads as its missing-glyph shape.
  if (FT_Load_Char(f, c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0 &&
      FT_Load_Char(f, 0xFFFD, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
    return nullptr;
  const FT_GlyphSlot slot = f->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  Glyph g;
  g.advance = pixels(slot->advance.x);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
    g.width = static_cast<int>(bitmap.width);
    g.height = static_cast<int>(bitmap.rows);
    g.coverage.resize(static_cast<size_t>(g.width) * g.height);
    // The next load reuses the slot's buffer, so the coverage is copied out. Source rows lie pitch
    // bytes apart, the copied ones g.width.
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        g.coverage[static_cast<size_t>(y) * g.width + x] = bitmap.buffer[y * bitmap.pitch + x];
  }
  // Map entries don't move and none is erased, so the pointer stays valid while the process runs.
  return &e.glyphs.emplace(key, std::move(g)).first->second;
}

Metrics metrics(const Font& font) {
  Engine& e = engine();
  auto key = std::make_tuple(font.bold, font.pixelHeight);
  if (auto it = e.metrics.find(key); it != e.metrics.end()) return it->second;
  Metrics m;
  if (FT_Face f = face(font, e)) {
    m.ascent = pixels(f->size->metrics.ascender);
    // The descender is negative below the baseline: an ascent of 15 and a descender of -4 give a
    // height of 19.
    m.height = m.ascent - pixels(f->size->metrics.descender);
  } else {
    // No face: keep layouts sensible although nothing is drawn.
    m.ascent = font.pixelHeight * 4 / 5;
    m.height = font.pixelHeight + font.pixelHeight / 5;
  }
  // As the platform's dialog base units: the mean advance of a-z and A-Z, rounded.
  int sum = 0;
  for (char32_t c = 'a'; c <= 'z'; ++c) sum += advance(font, c) + advance(font, c - 'a' + 'A');
  // Adding half of 52 rounds: a sum of 400 gives 426 / 52 = 8.
  m.averageWidth = (sum + 26) / 52;
  return e.metrics.emplace(key, m).first->second;
}

std::u32string decode(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    out.push_back(c);
  }
  return out;
}

int advance(const Font& font, char32_t c) {
  const Glyph* g = glyph(font, c);
  return g ? g->advance : font.pixelHeight / 2;
}

int width(const Font& font, std::u32string_view text) {
  int w = 0;
  for (char32_t c : text) w += advance(font, c);
  return w;
}

}  // namespace ce::gdi::fonts
