/*
 * Picks the magnification from the larger maximum of the result and its reference, then the
 * longest colour tick that fits the legend as the sample.
 */
#include "report/pictures/accuracy_scales.h"

#include <algorithm>

#include "report/pictures/plot_geometry.h"

namespace ce::cesim {

AccuracyScales accuracyScales(const AccuracyResult& result, int screenWidth, int screenHeight,
                              double pictureScale) {
  double largest = result.stats.max;
  if (result.reference) largest = std::max(largest, result.reference->stats.max);
  // The grid runs from 5 % to 95 % of each side.
  const double spacing = 0.9 * std::min(screenWidth, screenHeight) / (result.grid - 1);
  AccuracyScales scales{magnification(largest, spacing, kLongestLineShare, kMostLineMagnification),
                        ErrorColours(largest), 0};
  const double perError = scales.magnification * pictureScale;
  for (double tick : scales.colours.ticks()) {
    if (tick <= 0) continue;
    // Ticks ascend, so the last that fits wins; the first positive one is taken even when too
    // long, so the sample is not left at 0.
    if (scales.sampleError == 0 || tick * perError <= kLongestSample) scales.sampleError = tick;
  }
  return scales;
}

}  // namespace ce::cesim
