// Mean, 95th percentile and maximum of a set of pointer errors.
#pragma once
#include <span>

namespace ce::cesim {

struct AccuracyStats {
  double mean = 0;
  double p95 = 0;  // nearest rank
  double max = 0;
};

// All zero for no errors.
AccuracyStats summarize(std::span<const double> errors);

}  // namespace ce::cesim
