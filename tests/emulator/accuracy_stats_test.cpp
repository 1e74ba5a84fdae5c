// Mean, nearest-rank 95th percentile and maximum of pointer errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "report/accuracy_stats.h"

namespace ce::cesim {
namespace {

// Checks summarize() against error lists small enough to work out by hand; the percentile is an
// element of the list, the one at rank ceil(0.95 * n) counted from 1, with no interpolation.
TEST(AccuracyStats, TwentyErrorsInAnyOrder) {
  std::vector<double> errors;
  for (int i = 20; i >= 1; --i) errors.push_back(i);
  // The list now runs from 13 down to 1, then from 20 down to 14, so the maximum is at neither
  // end.
  std::rotate(errors.begin(), errors.begin() + 7, errors.end());
  AccuracyStats stats = summarize(errors);
  EXPECT_DOUBLE_EQ(stats.mean, 10.5);
  EXPECT_EQ(stats.p95, 19);  // rank ceil(0.95 * 20) = 19
  EXPECT_EQ(stats.max, 20);
}

TEST(AccuracyStats, OneErrorIsAllThree) {
  std::vector<double> one{1.25};
  AccuracyStats stats = summarize(one);
  EXPECT_EQ(stats.mean, 1.25);
  EXPECT_EQ(stats.p95, 1.25);
  EXPECT_EQ(stats.max, 1.25);
}

TEST(AccuracyStats, EightyOneErrorsTakeTheSeventySeventh) {
  std::vector<double> errors;
  // The errors run from 0 to 8.0, so the 77th is 76 * 0.1.
  for (int i = 0; i < 81; ++i) errors.push_back(i * 0.1);
  EXPECT_DOUBLE_EQ(summarize(errors).p95, 7.6);  // rank ceil(76.95) = 77
}

TEST(AccuracyStats, NoErrorsAreZero) {
  AccuracyStats stats = summarize({});
  EXPECT_EQ(stats.mean, 0);
  EXPECT_EQ(stats.max, 0);
}

}  // namespace
}  // namespace ce::cesim
