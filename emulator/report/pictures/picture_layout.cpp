/*
 * Computes the rectangles of both pictures from fixed sizes, working from the margins inwards and
 * then taking the whole picture's size from the result. The accuracy layout also depends on the
 * screen's shape and the panel count; the table layout is constant.
 */
#include "report/pictures/picture_layout.h"

#include <algorithm>
#include <cmath>

namespace ce::cesim {
namespace {

constexpr double kHeadingHeight = 24;
constexpr double kPanelGap = 16;
// Holds the legend's two rows, whose lowest baseline is drawn 52 below its top.
constexpr double kAccuracyLegendHeight = 64;
// The legend's two rows must fit however narrow the screens are.
constexpr double kNarrowest = 560;

constexpr double kRawPlotSide = 480;
constexpr double kAxisLeft = 52;  // tick labels and the axis name
constexpr double kAxisTop = 36;
constexpr double kTableLegendHeight = 60;

}  // namespace

AccuracyLayout accuracyLayout(int screenWidth, int screenHeight, int panels) {
  // A 1920 x 1080 screen gets scale 0.25 and draws 480 x 270. With two panels of 536 and the gap,
  // the content is 1088 wide and the picture 1128 x 506.
  const double scale = kScreenSide / std::max(screenWidth, screenHeight);
  const double screenW = screenWidth * scale, screenH = screenHeight * scale;
  const double panelW = screenW + 2 * kScreenGutter;
  const double panelH = kHeadingHeight + screenH + 2 * kScreenGutter;
  const double contentW = panels * panelW + (panels - 1) * kPanelGap;
  const double innerW = std::max(contentW, kNarrowest);

  AccuracyLayout layout;
  layout.width = static_cast<int>(std::ceil(innerW + 2 * kPictureMargin));
  layout.height = static_cast<int>(
      std::ceil(kPictureMargin + kTitleHeight + panelH + kAccuracyLegendHeight + kPictureMargin));
  // Centres the panels when the legend's minimum is wider: one panel of 536 in 560 starts at 32
  // instead of 20.
  const double left = kPictureMargin + (innerW - contentW) / 2;
  const double top = kPictureMargin + kTitleHeight;
  for (int k = 0; k < panels; ++k) {
    const double x = left + k * (panelW + kPanelGap);
    layout.panels.push_back({x, top, panelW, panelH});
    layout.screens.push_back(
        {x + kScreenGutter, top + kHeadingHeight + kScreenGutter, screenW, screenH});
  }
  layout.legend = {kPictureMargin, top + panelH, innerW, kAccuracyLegendHeight};
  return layout;
}

TableLayout tableLayout() {
  TableLayout layout;
  const double top = kPictureMargin + kTitleHeight + kAxisTop;
  layout.plot = {kPictureMargin + kAxisLeft, top, kRawPlotSide, kRawPlotSide};
  // Starts at the margin, under the axis labels, and ends level with the plot's right edge.
  layout.legend = {kPictureMargin, layout.plot.bottom() + 16, kAxisLeft + kRawPlotSide,
                   kTableLegendHeight};
  layout.width = static_cast<int>(std::ceil(layout.plot.right() + 2 * kPictureMargin));
  layout.height = static_cast<int>(std::ceil(layout.legend.bottom() + kPictureMargin));
  return layout;
}

}  // namespace ce::cesim
