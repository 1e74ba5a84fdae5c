// The affine reference beside the controller's own calibration: the nine averaged
// readings the utility wrote into the table, fitted affinely, then judged at the pen
// positions of an accuracy grid on the noise-free panel.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "session.h"

namespace ce::cesim {

using TableParameters = std::array<uint16_t, 50>;  // parameters 0x00..0x31

// nullopt when nothing is plugged.
std::optional<TableParameters> readTable(const Controller& controller);
// All zero: no calibration has written it, and the controller maps nominally.
bool tableWritten(const TableParameters& table);

// The averaged reading of calibration target k, from its table entry.
Point2 targetReading(const TableParameters& table, int k);

// nullopt without a written table or a plugged controller.
std::optional<AffineReference> affineReference(const Controller& controller, int width, int height,
                                               std::span<const AccuracyPoint> points);

}  // namespace ce::cesim
