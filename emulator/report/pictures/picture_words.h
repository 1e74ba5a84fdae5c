// The words the pictures write: the panel, the statistics, the numbers of a scale.
#pragma once
#include <string>

#include "report/accuracy_stats.h"
#include "machine/controller.h"

namespace ce::cesim {

// "typical", or "typical, noise 8" when the panel line set the noise.
std::string panelWords(const PanelChoice& panel);

// "mean 0.96 px, p95 1.53 px, max 1.75 px"
std::string statsWords(const AccuracyStats& stats);

// A scale's number as short as it goes: "0", "0.4", "2.5", "10".
std::string scaleNumber(double value);

// The multiplication sign, as the titles write "× 20".
inline const std::string kTimes = "\u00d7";

}  // namespace ce::cesim
