#include "stroke_font.h"

#include <cmath>
#include <numbers>

namespace art {
namespace {

struct Glyph {
  float advance;  // em units, without the letter spacing
  std::vector<Polyline> lines;
};

// An elliptic arc from angle `from` to `to` (degrees; 0 is to the right, 90 downward).
Polyline arc(float cx, float cy, float rx, float ry, float from, float to) {
  constexpr int kSteps = 32;
  Polyline line;
  for (int i = 0; i <= kSteps; ++i) {
    float t = (from + (to - from) * i / kSteps) * std::numbers::pi_v<float> / 180;
    line.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
  }
  return line;
}

// Lower case sits on the x-height line at 0.38; bowls are circles of radius 0.29.
constexpr float kXTop = 0.38f;
constexpr float kBowl = 0.29f;
constexpr float kBowlY = 1 - kBowl;

Glyph glyphOf(char c) {
  switch (c) {
    case 'O':
      return {1.0f, {arc(0.5f, 0.5f, 0.5f, 0.5f, 0, 360)}};
    case 'a':
      return {0.58f, {arc(kBowl, kBowlY, kBowl, kBowl, 0, 360), {{0.58f, kXTop}, {0.58f, 1}}}};
    case 'd':
      return {0.58f, {arc(kBowl, kBowlY, kBowl, kBowl, 0, 360), {{0.58f, 0}, {0.58f, 1}}}};
    case 'e':
      return {0.58f, {{{0, kBowlY}, {0.58f, kBowlY}}, arc(kBowl, kBowlY, kBowl, kBowl, 0, -310)}};
    case 'n':
      return {0.54f,
              {{{0, kXTop}, {0, 1}},
               arc(0.27f, 0.65f, 0.27f, 0.27f, 180, 360),
               {{0.54f, 0.65f}, {0.54f, 1}}}};
    case 'r':
      return {0.34f, {{{0, kXTop}, {0, 1}}, arc(0.30f, 0.68f, 0.30f, 0.30f, 180, 280)}};
    case 'C':
      return {0.86f, {arc(0.5f, 0.5f, 0.5f, 0.5f, -40, -320)}};
    case 'D':
      return {0.72f,
              {{{0.22f, 0}, {0, 0}, {0, 1}, {0.22f, 1}}, arc(0.22f, 0.5f, 0.5f, 0.5f, -90, 90)}};
    case 'E':
      return {0.52f, {{{0.52f, 0}, {0, 0}, {0, 1}, {0.52f, 1}}, {{0, 0.5f}, {0.42f, 0.5f}}}};
    case 'H':
      return {0.62f, {{{0, 0}, {0, 1}}, {{0.62f, 0}, {0.62f, 1}}, {{0, 0.5f}, {0.62f, 0.5f}}}};
    case 'I':
      return {0.0f, {{{0, 0}, {0, 1}}}};
    case 'P':
      return {0.54f,
              {{{0, 1}, {0, 0}, {0.29f, 0}},
               arc(0.29f, 0.26f, 0.26f, 0.26f, -90, 90),
               {{0.29f, 0.52f}, {0, 0.52f}}}};
    case 'R':
      return {0.58f,
              {{{0, 1}, {0, 0}, {0.29f, 0}},
               arc(0.29f, 0.26f, 0.26f, 0.26f, -90, 90),
               {{0.29f, 0.52f}, {0, 0.52f}},
               {{0.26f, 0.52f}, {0.58f, 1}}}};
    case 'S':
      return {
          0.56f,
          {arc(0.28f, 0.25f, 0.27f, 0.25f, -20, -270), arc(0.28f, 0.75f, 0.28f, 0.25f, -90, 160)}};
    case 'T':
      return {0.62f, {{{0, 0}, {0.62f, 0}}, {{0.31f, 0}, {0.31f, 1}}}};
    case 'U':
      return {0.62f,
              {{{0, 0}, {0, 0.69f}},
               arc(0.31f, 0.69f, 0.31f, 0.31f, 180, 0),
               {{0.62f, 0.69f}, {0.62f, 0}}}};
    case 'V':
      return {0.64f, {{{0, 0}, {0.32f, 1}, {0.64f, 0}}}};
    case ' ':
      return {0.30f, {}};
    default:
      return {0.0f, {}};
  }
}

bool known(char c) {
  return c == ' ' || !glyphOf(c).lines.empty();
}

}  // namespace

void drawText(Canvas& canvas, std::string_view text, float x, float baseline,
              const TextStyle& style) {
  std::vector<Polyline> lines;
  float pen = x + style.weight / 2;  // the stroke's outer edge starts at x
  float top = baseline - style.capHeight;
  for (char c : text) {
    if (!known(c)) continue;
    Glyph glyph = glyphOf(c);
    for (Polyline line : glyph.lines) {
      for (Point& p : line) p = {pen + p.x * style.capHeight, top + p.y * style.capHeight};
      lines.push_back(std::move(line));
    }
    pen += (glyph.advance + style.letterSpacing) * style.capHeight;
  }
  canvas.strokes(lines, style.weight, style.color);
}

}  // namespace art
