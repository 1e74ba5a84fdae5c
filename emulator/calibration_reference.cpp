/*
 * Measures how well a single affine map could do in place of the controller's own calibration.
 * affineReference reads the parameter table, pairs each target's stored reading with the pixel the
 * target was drawn at, fits the map to those pairs and sums up its errors over the given pen
 * positions. A step without a result, such as an all-zero table, ends it with nullopt.
 */
#include "calibration_reference.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <device/panel_model.h>

#include "calibration_targets.h"

namespace ce::cesim {

std::optional<TableParameters> readTable(const Controller& controller) {
  TableParameters table{};
  for (size_t p = 0; p < table.size(); ++p) {
    std::optional<uint16_t> value = controller.parameter(static_cast<uint8_t>(p));
    // One unreadable parameter voids the whole table, so a caller gets all 50 values or none.
    if (!value) return std::nullopt;
    table[p] = *value;
  }
  return table;
}

bool tableWritten(const TableParameters& table) {
  return std::any_of(table.begin(), table.end(), [](uint16_t v) { return v != 0; });
}

Point2 targetReading(const TableParameters& table, int k) {
  // An entry is an x, y pair in neighbouring parameters: entry 7 is read from 14 and 15.
  const int entry = kCalibrationTargets[k].entry;
  return {double(table[2 * entry]), double(table[2 * entry + 1])};
}

std::optional<AffineReference> affineReference(const Controller& controller, int width, int height,
                                               std::span<const AccuracyPoint> points) {
  std::optional<TableParameters> table = readTable(controller);
  std::optional<PanelChoice> panel = controller.panel();
  if (!table || !panel || !tableWritten(*table)) return std::nullopt;
  std::optional<ce::device::PanelProfile> profile = ce::device::panelProfile(panel->profile);
  if (!profile) return std::nullopt;

  // Fitted to the target pixels as the tool drew them, so that a reading maps to the
  // pointer's coordinates: a pointer at x lies in pixel floor(x), as the table's do.
  std::vector<AffineSample> samples;
  for (int k = 0; k < int(kCalibrationTargets.size()); ++k) {
    const CalibrationTarget& t = kCalibrationTargets[k];
    samples.push_back({targetReading(*table, k),
                       {double(targetPixel(width, t.x)), double(targetPixel(height, t.y))}});
  }
  std::optional<AffineMap> map = fitAffine(samples);
  if (!map) return std::nullopt;

  ce::device::PanelModel noiseFree({profile->warp, 0.0}, width, height, 0);
  std::vector<double> errors;
  for (const AccuracyPoint& p : points) {
    const ce::device::RawReading raw = noiseFree.read(p.px, p.py);
    const Point2 landed = (*map)({double(raw.x), double(raw.y)});
    // The pen is taken to be at the middle of its pixel: for px 100 a landing at 100.5 has no x
    // error, one at 102 has 1.5.
    errors.push_back(std::hypot(landed.x - (p.px + 0.5), landed.y - (p.py + 0.5)));
  }
  return AffineReference{*map, summarize(errors)};
}

}  // namespace ce::cesim
