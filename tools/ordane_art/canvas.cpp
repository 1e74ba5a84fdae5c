#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace art {
namespace {

float coverage(float signedDistance) {
  return std::clamp(0.5f - signedDistance, 0.0f, 1.0f);
}

float length(float dx, float dy) {
  return std::sqrt(dx * dx + dy * dy);
}

float distanceToSegment(Point p, Point a, Point b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float lengthSquared = dx * dx + dy * dy;
  float t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  return length(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

Color over(Color below, Color above, float alpha) {
  float a = above.a * alpha;
  float outAlpha = a + below.a * (1 - a);
  if (outAlpha <= 0) return {0, 0, 0, 0};
  auto mix = [&](float top, float bottom) {
    return (top * a + bottom * below.a * (1 - a)) / outAlpha;
  };
  return {mix(above.r, below.r), mix(above.g, below.g), mix(above.b, below.b), outAlpha};
}

}  // namespace

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width * height)) {}

template <typename Distance>
void Canvas::paint(Color color, Distance distance) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      float c = coverage(distance(Point{x + 0.5f, y + 0.5f}));
      if (c > 0) pixels_[y * width_ + x] = over(pixels_[y * width_ + x], color, c);
    }
  }
}

void Canvas::fillGradient(Point a, Color from, Point b, Color to) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float lengthSquared = dx * dx + dy * dy;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      float t = ((x + 0.5f - a.x) * dx + (y + 0.5f - a.y) * dy) / lengthSquared;
      t = std::clamp(t, 0.0f, 1.0f);
      pixels_[y * width_ + x] = {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                                 from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
    }
  }
}

void Canvas::glow(Point centre, float radius, Color color) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      float d = length(x + 0.5f - centre.x, y + 0.5f - centre.y) / radius;
      float strength = std::max(0.0f, 1 - d);
      pixels_[y * width_ + x] = over(pixels_[y * width_ + x], color, strength * strength);
    }
  }
}

void Canvas::disc(Point centre, float radius, Color color) {
  paint(color, [&](Point p) { return length(p.x - centre.x, p.y - centre.y) - radius; });
}

void Canvas::ring(Point centre, float radius, float thickness, Color color) {
  paint(color, [&](Point p) {
    return std::abs(length(p.x - centre.x, p.y - centre.y) - radius) - thickness / 2;
  });
}

void Canvas::strokes(const std::vector<Polyline>& lines, float thickness, Color color) {
  // One shape for all lines, so that crossings are not painted twice.
  paint(color, [&](Point p) {
    float nearest = 1e9f;
    for (const Polyline& line : lines) {
      for (size_t i = 0; i + 1 < line.size(); ++i)
        nearest = std::min(nearest, distanceToSegment(p, line[i], line[i + 1]));
      if (line.size() == 1) nearest = std::min(nearest, distanceToSegment(p, line[0], line[0]));
    }
    return nearest - thickness / 2;
  });
}

void Canvas::clipRoundedRect(float x0, float y0, float x1, float y1, float radius) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float qx = std::max({x0 + radius - px, px - (x1 - radius), 0.0f});
      float qy = std::max({y0 + radius - py, py - (y1 - radius), 0.0f});
      pixels_[y * width_ + x].a *= coverage(length(qx, qy) - radius);
    }
  }
}

}  // namespace art
