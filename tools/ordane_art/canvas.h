// An RGBA drawing surface with anti-aliased shapes, for the installer's banner and icon.
#pragma once
#include <cstdint>
#include <vector>

namespace art {

struct Color {
  float r, g, b, a = 1.0f;  // 0..1
};

struct Point {
  float x, y;
};

// A polyline in pixels: consecutive points are joined by round-capped strokes.
using Polyline = std::vector<Point>;

class Canvas {
 public:
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  Color at(int x, int y) const { return pixels_[y * width_ + x]; }

  // A linear gradient from `from` (at point a) to `to` (at point b), replacing the pixels.
  void fillGradient(Point a, Color from, Point b, Color to);

  // A soft radial glow, strongest at the centre and fading out at `radius`.
  void glow(Point centre, float radius, Color color);

  // Shapes are painted over what is there; edges are anti-aliased.
  void disc(Point centre, float radius, Color color);
  void ring(Point centre, float radius, float thickness, Color color);
  void strokes(const std::vector<Polyline>& lines, float thickness, Color color);

  // Clears everything outside a rounded rectangle (transparent), anti-aliased.
  void clipRoundedRect(float x0, float y0, float x1, float y1, float radius);

 private:
  // Paints `color` with the coverage of the shape whose signed distance (pixels,
  // negative inside) the function gives for each pixel centre.
  template <typename Distance>
  void paint(Color color, Distance distance);

  int width_;
  int height_;
  std::vector<Color> pixels_;
};

}  // namespace art
