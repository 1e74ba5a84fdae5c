// How the controller turns raw readings into report coordinates: through its table of
// 5 x 5 raw readings (parameters 0x00..0x31; entry e at row e/5, row 0 at the bottom,
// column e%5; X of entry e in parameter 2e, Y in 2e+1) on grid lines at 102, 563, 1024,
// 1485 and 1946 of 2048 of the screen. It inverts the bilinear interpolation over the
// grid, the outer cells extended to the screen's edges. A table of all zeros has not been
// written yet, and the panel's nominal linear map takes its place.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace ce::device {

constexpr int kTableEntries = 25;
constexpr int kTableParameters = 2 * kTableEntries;

struct ScreenPosition {
  double u = 0;  // 0..1 across the screen
  double v = 0;  // 0..1 down the screen
};

class Linearization {
 public:
  explicit Linearization(std::span<const uint16_t, kTableParameters> parameters);
  bool written() const { return written_; }
  ScreenPosition screenPosition(double x, double y) const;

 private:
  struct Node {
    double x, y;
  };
  bool solveCell(int row, int column, double x, double y, double& a, double& b) const;
  Node node(int row, int column) const { return nodes_[row][column]; }

  bool written_ = false;
  std::array<std::array<Node, 5>, 5> nodes_{};  // [row from the top][column]
};

// Grid line n (0..4) as a fraction of the screen, counted from the left or the top.
double gridLine(int n);

// A screen fraction as a report coordinate: clamp(floor(f * 4096), 0, 4095).
uint16_t reportCoordinate(double fraction);

}  // namespace ce::device
