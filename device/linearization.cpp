/*
 * Turns a raw reading into a screen fraction by inverting the calibration table. The constructor
 * lays the table out as a grid of nodes; screenPosition then tries the cells in turn, solveCell
 * finds the reading's place inside one by Newton's method, and the best-fitting place is scaled
 * onto the grid lines. Lookups change no member, so their order does not matter.
 */
#include "device/linearization.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ce::device {
namespace {

constexpr double kGrid[5] = {102, 563, 1024, 1485, 1946};
constexpr double kTolerance = 1e-9;
constexpr int kNewtonSteps = 40;

double range(double value, double low, double high) {
  // How far value lies outside [low, high].
  return std::max({low - value, value - high, 0.0});
}

}  // namespace

double gridLine(int n) {
  return kGrid[n] / 2048.0;
}

uint16_t reportCoordinate(double fraction) {
  if (!(fraction > 0)) return 0;  // NaN as well
  // 0.5 gives 2048, while 1.0 would give 4096 and is capped. The cap comes before the cast so that
  // large fractions still fit.
  return static_cast<uint16_t>(std::min(std::floor(fraction * 4096), 4095.0));
}

Linearization::Linearization(std::span<const uint16_t, kTableParameters> parameters) {
  for (int e = 0; e < kTableEntries; ++e) {
    // Entry 0 lands in nodes_[4][0] and entry 24 in nodes_[0][4].
    const int row = 4 - e / 5;  // table rows count from the bottom
    nodes_[row][e % 5] = {double(parameters[2 * e]), double(parameters[2 * e + 1])};
    if (parameters[2 * e] || parameters[2 * e + 1]) written_ = true;
  }
}

// Newton on P(a, b) = A(1-a)(1-b) + B a(1-b) + C(1-a)b + D ab, a across, b down the cell.
bool Linearization::solveCell(int row, int column, double x, double y, double& a, double& b) const {
  const Node A = node(row, column), B = node(row, column + 1);
  const Node C = node(row + 1, column), D = node(row + 1, column + 1);
  a = 0.5;
  b = 0.5;
  for (int step = 0; step < kNewtonSteps; ++step) {
    const double px = A.x * (1 - a) * (1 - b) + B.x * a * (1 - b) + C.x * (1 - a) * b + D.x * a * b;
    const double py = A.y * (1 - a) * (1 - b) + B.y * a * (1 - b) + C.y * (1 - a) * b + D.y * a * b;
    const double rx = px - x, ry = py - y;
    // The partial derivatives of P: xa and ya along a, xb and yb along b.
    const double xa = (B.x - A.x) * (1 - b) + (D.x - C.x) * b;
    const double ya = (B.y - A.y) * (1 - b) + (D.y - C.y) * b;
    const double xb = (C.x - A.x) * (1 - a) + (D.x - B.x) * a;
    const double yb = (C.y - A.y) * (1 - a) + (D.y - B.y) * a;
    const double det = xa * yb - xb * ya;
    // A determinant near zero leaves no usable step, so the caller skips this cell.
    if (std::abs(det) < 1e-9) return false;
    const double da = (rx * yb - ry * xb) / det;
    const double db = (xa * ry - ya * rx) / det;
    // The clamp keeps one oversized step from throwing the iteration far away, yet leaves room for
    // solutions well outside the cell.
    a = std::clamp(a - da, -50.0, 50.0);
    b = std::clamp(b - db, -50.0, 50.0);
    if (std::abs(da) < 1e-12 && std::abs(db) < 1e-12) break;
  }
  return std::isfinite(a) && std::isfinite(b);
}

ScreenPosition Linearization::screenPosition(double x, double y) const {
  if (!written_) return {(x - 180) / 3700, (y - 200) / 3650};
  // The cell whose (extended) range holds the solution; otherwise the one nearest to it.
  double bestMiss = std::numeric_limits<double>::infinity();
  // Stays the answer if no cell can be solved.
  ScreenPosition best{(x - 180) / 3700, (y - 200) / 3650};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      double a = 0, b = 0;
      if (!solveCell(row, column, x, y, a, b)) continue;
      const double inf = std::numeric_limits<double>::infinity();
      // Outer sides are open: a = -0.2 costs nothing in column 0 but 0.2 in column 1.
      const double miss = range(a, column == 0 ? -inf : 0, column == 3 ? inf : 1) +
                          range(b, row == 0 ? -inf : 0, row == 3 ? inf : 1);
      if (miss < bestMiss) {
        bestMiss = miss;
        best = {gridLine(column) + a * (gridLine(column + 1) - gridLine(column)),
                gridLine(row) + b * (gridLine(row + 1) - gridLine(row))};
      }
      // The tolerance lets a solution on a shared edge end the search despite rounding.
      if (miss <= kTolerance) return best;
    }
  }
  return best;
}

}  // namespace ce::device
