#include "report/pictures/table_picture.h"

#include <cmath>
#include <numbers>

#include "report/calibration_targets.h"
#include "report/pictures/picture_files.h"
#include "report/pictures/picture_layout.h"
#include "report/pictures/picture_words.h"
#include "report/pictures/plot_drawing.h"
#include "report/pictures/table_warp.h"

namespace ce::cesim {
namespace {

constexpr Rgb kStraight{0.72, 0.72, 0.72};
constexpr Rgb kTable{0.85, 0.38, 0.04};
constexpr Rgb kTickLine{0.93, 0.93, 0.93};
// Also sets how far a target's number stands off its entry, so the number stays clear of the ring.
constexpr double kRingRadius = 7;
constexpr TextStyle kTitle{16, true};
constexpr TextStyle kSubtitle{13, false};
constexpr TextStyle kLabel{11, false};
constexpr TextStyle kTargetNumber{11, true};
// In raw units, counted from 0: a tick falls on the plot's far edge only if kRawLargest is a
// multiple of it.
constexpr int kTickStep = 1000;

// Entries e0, e0 + step, ... five of them: a row (step 1) or a column (step 5).
template <typename Place>
void strokeGridLine(cairo_t* cr, int first, int step, Place place, double width) {
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // With first 10 and step 1 this visits entries 10 to 14, row 2; with first 2 and step 5 it
  // visits 2, 7, 12, 17 and 22, column 2.
  for (int k = 0; k < 5; ++k) {
    Point2 p = place(first + k * step);
    if (k == 0) {
      cairo_move_to(cr, p.x, p.y);
    } else {
      cairo_line_to(cr, p.x, p.y);
    }
  }
  // Stroking the five points as one path gives the inner ones round joins, and it clears the path
  // for the next line.
  cairo_stroke(cr);
}

// `place` turns an entry's index, 0 to 24, into a picture point. The caller sets the colour first.
template <typename Place>
void strokeGrid(cairo_t* cr, Place place, double width) {
  for (int i = 0; i < 5; ++i) {
    strokeGridLine(cr, 5 * i, 1, place, width);  // row i
    strokeGridLine(cr, i, 5, place, width);      // column i
  }
}

void drawAxes(cairo_t* cr, Rect plot, const PlotMapping& map) {
  for (int v = 0; v <= kRawLargest; v += kTickStep) {
    // The axes map independently, so the zeros only fill the coordinate that is not used below.
    const Point2 across = map({double(v), 0}), down = map({0, double(v)});
    setColour(cr, kTickLine);
    strokeLine(cr, {across.x, plot.y}, {across.x, plot.bottom()}, 1);
    strokeLine(cr, {plot.x, down.y}, {plot.right(), down.y}, 1);
    drawText(cr, std::to_string(v), {across.x, plot.y - 6}, Align::kCentre, kLabel);
    drawText(cr, std::to_string(v), {plot.x - 6, down.y + 4}, Align::kRight, kLabel);
  }
  // The frame comes after the tick lines, so it covers those that fall on the plot's edges.
  cairo_rectangle(cr, plot.x, plot.y, plot.width, plot.height);
  setColour(cr, kGrey);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  drawText(cr, "raw x \u2192", {plot.x + plot.width / 2, plot.y - 22}, Align::kCentre, kLabel);
  // Save and restore keep the turn to this label; without them all that is drawn later would be
  // rotated too. The origin moves to the label's place first, so the text turns about that point.
  cairo_save(cr);
  cairo_translate(cr, plot.x - 38, plot.y + plot.height / 2);
  cairo_rotate(cr, -std::numbers::pi / 2);
  // Turned a quarter to the left, the arrow points down the plot.
  drawText(cr, "\u2190 raw y", {0, 0}, Align::kCentre, kLabel);
  cairo_restore(cr);
}

void drawLegend(cairo_t* cr, Rect legend, int factor) {
  const double row1 = legend.y + 14, row2 = legend.y + 36;
  double x = legend.x;
  setColour(cr, kStraight);
  strokeLine(cr, {x, row1 - 4}, {x + 24, row1 - 4}, 1.5);
  x += 30 + drawText(cr, "straight grid: the affine fit of the nine targets", {x + 30, row1},
                     Align::kLeft, kLabel);
  x += 24;
  setColour(cr, kTable);
  strokeLine(cr, {x, row1 - 4}, {x + 24, row1 - 4}, 2);
  fillDot(cr, {x + 24, row1 - 4}, 2.6);
  drawText(cr, "the table, its departure " + kTimes + " " + std::to_string(factor), {x + 32, row1},
           Align::kLeft, kLabel);

  x = legend.x;
  setColour(cr, kInk);
  fillDot(cr, {x + 12, row2 - 4}, 1.8);
  x += 30 + drawText(cr, "an entry's reading", {x + 30, row2}, Align::kLeft, kLabel);
  x += 24;
  setColour(cr, kInk);
  strokeRing(cr, {x + 12, row2 - 4}, kRingRadius, 1.4);
  drawText(cr, "a calibration target's reading, numbered in measuring order", {x + 30, row2},
           Align::kLeft, kLabel);
}

void draw(cairo_t* cr, const TableWarp& warp, const PanelChoice& panel, const TableLayout& layout) {
  const int factor = magnification(warp.largestDeparture, warp.cellSpacing, kLongestDepartureShare,
                                   kMostDepartureMagnification);
  const double inner = layout.width - 2 * kPictureMargin;
  drawText(cr, "Linearization table in raw readings, panel " + panelWords(panel),
           {kPictureMargin, kPictureMargin + 16}, Align::kLeft, kTitle, inner);
  char largest[32];
  std::snprintf(largest, sizeof largest, "%.0f", warp.largestDeparture);
  drawText(cr,
           "5 x 5 entries, their departure from a straight grid magnified " + kTimes + " " +
               std::to_string(factor) + " (largest " + largest + " raw units)",
           {kPictureMargin, kPictureMargin + 38}, Align::kLeft, kSubtitle, inner);

  const PlotMapping map({0, 0, kRawLargest, kRawLargest}, layout.plot);
  drawAxes(cr, layout.plot, map);
  auto straight = [&](int e) { return map(warp.straight[e]); };
  auto bent = [&](int e) { return map(magnified(warp.straight[e], warp.readings[e], factor)); };
  setColour(cr, kStraight);
  strokeGrid(cr, straight, 1.5);
  setColour(cr, kTable);
  strokeGrid(cr, bent, 2);
  for (int e = 0; e < ce::device::kTableEntries; ++e) fillDot(cr, bent(e), 2.6);
  setColour(cr, kInk);
  for (const Point2& reading : warp.readings) fillDot(cr, map(reading), 1.8);
  // Around the target's own reading: the magnified point is where the table's line bends,
  // not what the target read.
  for (int k = 0; k < int(kCalibrationTargets.size()); ++k) {
    const Point2 at = map(warp.readings[kCalibrationTargets[k].entry]);
    setColour(cr, kInk);
    strokeRing(cr, at, kRingRadius, 1.4);
    drawText(cr, std::to_string(k), {at.x + kRingRadius + 2, at.y - kRingRadius}, Align::kLeft,
             kTargetNumber);
  }
  drawLegend(cr, layout.legend, factor);
}

}  // namespace

std::optional<std::string> writeTablePicture(const std::filesystem::path& base,
                                             const TableParameters& table,
                                             const PanelChoice& panel) {
  const TableWarp warp = tableWarp(table);
  const TableLayout layout = tableLayout();
  return writePicture(base, layout.width, layout.height,
                      [&](cairo_t* cr) { draw(cr, warp, panel, layout); });
}

}  // namespace ce::cesim
