// The resistive panel in front of the screen: where the pen touches, what the controller's
// converter reads. The pen at pixel (px, py) touches the pixel's centre,
// u = (px + 0.5) / W and v = (py + 0.5) / H (v downward); with warp k the panel reads
//   x = 180 + 3700u + 60v + 3700k((u-0.5)^2-0.25)(1+0.5(v-0.5)) + 900k(v-0.5)^2(u-0.5)
//   y = 200 + 3650v - 40u + 3650k((v-0.5)^2-0.25)(1-0.4(u-0.5)) + 800k(u-0.5)^2(v-0.5)
// plus Gaussian noise of sigma on each axis, then brought to an even number 0..4094.
#pragma once
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>

namespace ce::device {

struct PanelProfile {
  double warp = 0.02;
  double noise = 4;
};

// "ideal" (k 0, sigma 0), "typical" (0.02, 4, the default), "warped" (0.08, 4).
std::optional<PanelProfile> panelProfile(std::string_view name);

struct RawReading {
  int x = 0;
  int y = 0;
};

struct PanelPoint {
  double x = 0;
  double y = 0;
};

// The reading before noise and rounding at screen position (u, v).
PanelPoint panelReading(double u, double v, double warp);

class PanelModel {
 public:
  PanelModel(PanelProfile profile, int width, int height, uint64_t seed);
  // Not thread-safe: the controller reads the panel from one thread at a time.
  RawReading read(int px, int py);
  // A new touch starts the noise of its own: the k-th reading of the n-th touch is the same
  // in every run with this seed, however the host schedules the controller's thread.
  void beginTouch();

 private:
  PanelProfile profile_;
  int width_;
  int height_;
  uint64_t seed_;
  uint64_t touches_ = 0;
  std::mt19937_64 random_;
  std::normal_distribution<double> gauss_{0.0, 1.0};
};

// The raw packet's resolution: the nearest even number in 0..4094.
int toRawResolution(double reading);

}  // namespace ce::device
