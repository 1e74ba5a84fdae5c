/*
 * Sorts a copy of the errors to read the percentile and maximum by position.
 */
#include "report/accuracy_stats.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ce::cesim {

AccuracyStats summarize(std::span<const double> errors) {
  AccuracyStats stats;
  if (errors.empty()) return stats;
  std::vector<double> sorted(errors.begin(), errors.end());
  std::sort(sorted.begin(), sorted.end());
  for (double e : sorted) stats.mean += e / sorted.size();
  // Ranks count from 1: 25 errors give ceil(23.75) = 24, index 23.
  stats.p95 = sorted[static_cast<size_t>(std::ceil(0.95 * sorted.size())) - 1];
  stats.max = sorted.back();
  return stats;
}

}  // namespace ce::cesim
