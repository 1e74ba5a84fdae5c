/*
 * Simulates the raw readings of a touch panel: beginTouch picks a noise stream for the touch, then
 * read maps a pixel through the linear and warp terms of panelReading, adds noise and rounds to an
 * even value in 0..4094.
 */
#include "device/panel_model.h"

#include <algorithm>
#include <cmath>

namespace ce::device {

std::optional<PanelProfile> panelProfile(std::string_view name) {
  if (name == "ideal") return PanelProfile{0.0, 0.0};
  if (name == "typical") return PanelProfile{0.02, 4.0};
  if (name == "warped") return PanelProfile{0.08, 4.0};
  return std::nullopt;
}

// With k = 0 the map is linear: the centre (0.5, 0.5) gives x = 180 + 1850 + 30 = 2060.
PanelPoint panelReading(double u, double v, double k) {
  const double du = u - 0.5;
  const double dv = v - 0.5;
  return {180 + 3700 * u + 60 * v + 3700 * k * (du * du - 0.25) * (1 + 0.5 * dv) +
              900 * k * dv * dv * du,
          200 + 3650 * v - 40 * u + 3650 * k * (dv * dv - 0.25) * (1 - 0.4 * du) +
              800 * k * du * du * dv};
}

int toRawResolution(double reading) {
  // 2041.5 / 2 rounds to 1021 and so becomes 2042.
  const double even = 2 * std::round(reading / 2);
  return static_cast<int>(std::clamp(even, 0.0, 4094.0));
}

// Sizes below 1 become 1, so read never divides by zero.
PanelModel::PanelModel(PanelProfile profile, int width, int height, uint64_t seed)
    : profile_(profile),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      seed_(seed),
      random_(seed) {}

void PanelModel::beginTouch() {
  ++touches_;
  // splitmix64 of the touch number, so neighbouring touches get unrelated streams.
  uint64_t z = touches_ * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  random_.seed(seed_ ^ z ^ (z >> 31));
  // Drops a value cached by the distribution, which would carry the last touch's stream into this
  // one.
  gauss_.reset();
}

RawReading PanelModel::read(int px, int py) {
  const double u = (px + 0.5) / width_;
  const double v = (py + 0.5) / height_;
  PanelPoint point = panelReading(u, v, profile_.warp);
  if (profile_.noise > 0) {
    point.x += profile_.noise * gauss_(random_);
    point.y += profile_.noise * gauss_(random_);
  }
  return {toRawResolution(point.x), toRawResolution(point.y)};
}

}  // namespace ce::device
