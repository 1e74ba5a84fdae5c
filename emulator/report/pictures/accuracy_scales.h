// The scales of one accuracy picture, shared by its panels so that they compare: how many
// times the lines magnify the errors, the colours of the errors, and the error the legend
// draws as a sample line.
#pragma once
#include "report/accuracy_result.h"
#include "report/pictures/error_colours.h"

namespace ce::cesim {

struct AccuracyScales {
  int magnification = 1;
  ErrorColours colours{0};
  double sampleError = 0;  // px, one of the colour scale's ticks
};

// The largest error draws at most this share of the grid's spacing.
constexpr double kLongestLineShare = 2.0 / 3;
// Beyond this the lines show the pointer's rounding more than the errors.
constexpr int kMostLineMagnification = 100;
// The legend's sample line draws at most this long, in picture pixels.
constexpr double kLongestSample = 90;

// `pictureScale`: picture pixels per screen pixel.
AccuracyScales accuracyScales(const AccuracyResult& result, int screenWidth, int screenHeight,
                              double pictureScale);

}  // namespace ce::cesim
