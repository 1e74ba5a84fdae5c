// The picture of the linearization table in the panel's raw readings: the straight grid an
// affine panel would read, the table's 5 x 5 grid with its departure from it magnified,
// each entry's reading, and the nine calibration targets' readings ringed and numbered in
// measuring order.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "machine/controller.h"

namespace ce::cesim {

// The departures draw at most this share of a cell's side, and at most this magnified:
// beyond it the readings' noise would draw more than the warp.
constexpr double kLongestDepartureShare = 0.5;
constexpr int kMostDepartureMagnification = 10;

// `<base>.png` and `<base>.svg` of a written table; see writePicture.
std::optional<std::string> writeTablePicture(const std::filesystem::path& base,
                                             const TableParameters& table,
                                             const PanelChoice& panel);

}  // namespace ce::cesim
