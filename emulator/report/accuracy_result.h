// What an `accuracy` line measured: where each pen of the grid landed, the statistics of the
// errors and, after a calibration, the affine reference at the same pens.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "report/accuracy_stats.h"
#include "report/affine_fit.h"

namespace ce::cesim {

struct AccuracyPoint {
  int px = 0, py = 0;  // the pen's pixel
  Point2 landed;       // the mean pointer position while the pen was down, in pixels
  double error = 0;    // how far it lies from the pixel's centre
};

// What an affine fit of the same nine calibration readings would have left at the same
// pen positions.
struct AffineReference {
  AffineMap map;
  std::vector<AccuracyPoint> points;  // the result's pens, landed through the map
  AccuracyStats stats;
};

struct AccuracyResult {
  int grid = 0;  // N of the N x N grid
  std::vector<AccuracyPoint> points;
  AccuracyStats stats;
  std::optional<AffineReference> reference;  // only with a table written
  // How many touches landed on which windows, when any did; the first line the count.
  std::vector<std::string> touchedWindows;
};

// How the report and its pictures name a result.
inline std::string measurementName(const AccuracyResult& a) {
  return a.reference ? "after calibration" : "before calibration (no table)";
}

}  // namespace ce::cesim
