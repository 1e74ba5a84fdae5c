#include "report/pictures/table_warp.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "report/calibration_reference.h"
#include "report/calibration_targets.h"

namespace ce::cesim {
namespace {

double distance(Point2 a, Point2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

Point2 entryPosition(int entry) {
  return {ce::device::gridLine(entry % 5), ce::device::gridLine(4 - entry / 5)};
}

TableWarp tableWarp(const TableParameters& table) {
  // The fit maps one plane to another: here grid positions to the readings taken there.
  // The nine positions span the plane, whatever was read at them.
  std::vector<AffineSample> samples;
  for (int k = 0; k < int(kCalibrationTargets.size()); ++k) {
    samples.push_back({entryPosition(kCalibrationTargets[k].entry), targetReading(table, k)});
  }
  const AffineMap straight = *fitAffine(samples);

  TableWarp warp;
  for (int e = 0; e < ce::device::kTableEntries; ++e) {
    warp.readings[e] = {double(table[2 * e]), double(table[2 * e + 1])};
    warp.straight[e] = straight(entryPosition(e));
    warp.largestDeparture =
        std::max(warp.largestDeparture, distance(warp.readings[e], warp.straight[e]));
  }
  // Entry 0 and its neighbours across (1) and up (5): the grid is evenly spaced.
  warp.cellSpacing = std::min(distance(warp.straight[0], warp.straight[1]),
                              distance(warp.straight[0], warp.straight[5]));
  return warp;
}

}  // namespace ce::cesim
