// report FILE: the calibration and the accuracy measured around it, as Markdown.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "report/calibration_reference.h"

namespace ce::cesim {

// The pictures beside the report, as it links them (file names relative to it).
struct ReportPictures {
  std::vector<std::string> accuracies;  // one per accuracy result, in order
  std::string table;                    // empty: not drawn
};

struct ReportInput {
  int width = 0, height = 0;
  PanelChoice panel;
  TableParameters table{};
  std::span<const AccuracyResult> accuracies;
  ReportPictures pictures;
};

// "accuracy after calibration: mean 0.61 px, p95 1.10 px, max 1.40 px (affine reference
// max 2.60 px)" for the last accuracy measured with a table written, else for the last.
std::string accuracySummary(std::span<const AccuracyResult> accuracies);

std::string calibrationReport(const ReportInput& input);

}  // namespace ce::cesim
