// What the lines of one scenario run share: the state and output folders, the plugged
// controller, the panel chosen for the next plug and every accuracy result so far.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "accuracy_stats.h"
#include "affine_fit.h"
#include "controller.h"
#include "trace_watch.h"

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
};

// How the report and its pictures name a result.
inline std::string measurementName(const AccuracyResult& a) {
  return a.reference ? "after calibration" : "before calibration (no table)";
}

struct Session {
  std::filesystem::path stateDir;
  std::filesystem::path outDir;  // empty: the current folder
  Controller& controller;
  PanelChoice panel;
  std::vector<AccuracyResult> accuracies;  // in the order measured
  const TraceWatch& traceWatch;            // the texts of the scenario's `expect trace` lines
};

// Where a line writes FILE: relative names land in the output folder.
inline std::filesystem::path outputFile(const Session& s, const std::string& file) {
  return s.outDir / file;
}

}  // namespace ce::cesim
