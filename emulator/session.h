// What the lines of one scenario run share: the state folder, the plugged controller, the
// panel chosen for the next plug and the last accuracy result.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "controller.h"

namespace ce::cesim {

struct AccuracyResult {
  double mean = 0;
  double p95 = 0;
  double max = 0;
};

struct Session {
  std::filesystem::path stateDir;
  Controller& controller;
  PanelChoice panel;
  std::optional<AccuracyResult> lastAccuracy;
};

}  // namespace ce::cesim
