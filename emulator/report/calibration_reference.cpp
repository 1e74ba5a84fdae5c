/*
 * Works out how well a plain affine calibration would have done with the readings in the
 * controller's table. The nine target readings are fitted to their pixels, and the fitted map is
 * then applied to a noise-free reading at each pen position. The resulting landings and errors
 * keep the order of the given points.
 */
#include "report/calibration_reference.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <device/panel_model.h>

#include "report/calibration_targets.h"

namespace ce::cesim {

bool tableWritten(const TableParameters& table) {
  return std::any_of(table.begin(), table.end(), [](uint16_t v) { return v != 0; });
}

Point2 targetReading(const TableParameters& table, int k) {
  // Each entry holds an x, y pair, so entry 6 is read from parameters 12 and 13.
  const int entry = kCalibrationTargets[k].entry;
  return {double(table[2 * entry]), double(table[2 * entry + 1])};
}

std::optional<AffineReference> affineReference(const TableParameters& table,
                                               const PanelChoice& panel, int width, int height,
                                               std::span<const AccuracyPoint> points) {
  std::optional<ce::device::PanelProfile> profile = ce::device::panelProfile(panel.profile);
  if (!profile || !tableWritten(table)) return std::nullopt;

  // Fitted to the target pixels as the tool drew them, so that a reading maps to the
  // pointer's coordinates: a pointer at x lies in pixel floor(x), as the table's do.
  std::vector<AffineSample> samples;
  for (int k = 0; k < int(kCalibrationTargets.size()); ++k) {
    const CalibrationTarget& t = kCalibrationTargets[k];
    samples.push_back({targetReading(table, k),
                       {double(targetPixel(width, t.x)), double(targetPixel(height, t.y))}});
  }
  std::optional<AffineMap> map = fitAffine(samples);
  // No fit exists when the target readings lie on one line.
  if (!map) return std::nullopt;

  // Only the profile's warp is used; a noise level chosen for the panel does not affect the
  // reference.
  ce::device::PanelModel noiseFree({profile->warp, 0.0}, width, height, 0);
  AffineReference reference{*map, {}, {}};
  std::vector<double> errors;
  for (const AccuracyPoint& p : points) {
    const ce::device::RawReading raw = noiseFree.read(p.px, p.py);
    const Point2 landed = (*map)({double(raw.x), double(raw.y)});
    // The pen's pixel centre is the goal: for pen 100,50 a landing at 103.5,54.5 is off by 3 and
    // 4, an error of 5.
    errors.push_back(std::hypot(landed.x - (p.px + 0.5), landed.y - (p.py + 0.5)));
    reference.points.push_back({p.px, p.py, landed, errors.back()});
  }
  reference.stats = summarize(errors);
  return reference;
}

}  // namespace ce::cesim
