// Where the parts of each picture go, in picture pixels: the screens or the raw plot, the
// titles, the legend. The picture's size follows from them.
#pragma once
#include <vector>

#include "report/pictures/plot_geometry.h"

namespace ce::cesim {

constexpr double kPictureMargin = 20;
constexpr double kTitleHeight = 52;  // two lines

// The accuracy picture: the title, `panels` screens side by side, each under its heading,
// and the legend beneath, across the whole picture.
struct AccuracyLayout {
  int width = 0, height = 0;
  std::vector<Rect> panels;   // a heading and a screen with room around it for the lines
  std::vector<Rect> screens;  // the screen's outline in each panel
  Rect legend;
};

// The screen's longer side draws this long; landings may fall this far outside it.
constexpr double kScreenSide = 480;
constexpr double kScreenGutter = 28;

AccuracyLayout accuracyLayout(int screenWidth, int screenHeight, int panels);

// The table picture: the title, the raw plane 0..4095 on both axes with its tick labels,
// the legend beneath.
struct TableLayout {
  int width = 0, height = 0;
  Rect plot;
  Rect legend;
};

constexpr double kRawLargest = 4095;

TableLayout tableLayout();

}  // namespace ce::cesim
