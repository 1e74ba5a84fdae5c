// The affine reference beside the controller's own calibration: the nine averaged
// readings the utility wrote into the table, fitted affinely, then judged at the pen
// positions of an accuracy grid on the noise-free panel.
#pragma once
#include <optional>
#include <span>

#include "machine/controller.h"
#include "report/accuracy_result.h"

namespace ce::cesim {

// All zero: no calibration has written it, and the controller maps nominally.
bool tableWritten(const TableParameters& table);

// The averaged reading of calibration target k, from its table entry.
Point2 targetReading(const TableParameters& table, int k);

// nullopt without a written table, or for a panel profile the device does not know.
std::optional<AffineReference> affineReference(const TableParameters& table,
                                               const PanelChoice& panel, int width, int height,
                                               std::span<const AccuracyPoint> points);

// The same for the controller plugged now; nullopt when nothing is plugged.
inline std::optional<AffineReference> affineReference(const Controller& controller, int width,
                                                      int height,
                                                      std::span<const AccuracyPoint> points) {
  std::optional<TableParameters> table = controller.table();
  std::optional<PanelChoice> panel = controller.panel();
  if (!table || !panel) return std::nullopt;
  return affineReference(*table, *panel, width, height, points);
}

}  // namespace ce::cesim
