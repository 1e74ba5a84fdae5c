/*
 * Draws one accuracy run as a PNG and an SVG. The layout is computed once from the screen's size
 * and the number of panels, and writePicture then runs the same drawing for both files. The
 * drawing derives one set of scales from the result and hands it to the panels and the legend, so
 * a line's length and colour mean the same in all of them. Panels map screen pixels to picture
 * pixels; the legend works in picture pixels directly.
 */
#include "report/pictures/accuracy_picture.h"

#include <span>
#include <vector>

#include "report/calibration_targets.h"
#include "report/pictures/accuracy_scales.h"
#include "report/pictures/picture_files.h"
#include "report/pictures/picture_layout.h"
#include "report/pictures/picture_words.h"
#include "report/pictures/plot_drawing.h"

namespace ce::cesim {
namespace {

constexpr Rgb kScreenFill{0.96, 0.96, 0.96};
constexpr Rgb kScreenEdge{0.33, 0.33, 0.33};
constexpr double kLineWidth = 2;
constexpr double kLandingRadius = 2.6;
constexpr double kPenRadius = 1.8;
constexpr double kTargetArm = 5;
constexpr TextStyle kTitle{16, true};
constexpr TextStyle kSubtitle{13, false};
constexpr TextStyle kHeading{13, true};
constexpr TextStyle kLabel{11, false};

struct Panel {
  std::string heading;
  std::span<const AccuracyPoint> points;
};

// The pen's position is a pixel index, so its middle lies half a pixel right and down: pixel 0 is
// drawn at 0.5.
Point2 penCentre(const AccuracyPoint& p) {
  return {p.px + 0.5, p.py + 0.5};
}

// The pen's dot, the line to where it landed and the landing's dot, in the error's colour.
void drawLanding(cairo_t* cr, Point2 pen, Point2 landing, Rgb colour) {
  setColour(cr, colour);
  strokeLine(cr, pen, landing, kLineWidth);
  fillDot(cr, landing, kLandingRadius);
  setColour(cr, kInk);
  fillDot(cr, pen, kPenRadius);
}

void drawPanel(cairo_t* cr, const AccuracyPicture& in, const Panel& panel, Rect area, Rect screen,
               const AccuracyScales& scales) {
  drawText(cr, panel.heading, {area.x + area.width / 2, area.y + 16}, Align::kCentre, kHeading,
           area.width);
  const PlotMapping map({0, 0, double(in.screenWidth), double(in.screenHeight)}, screen);
  cairo_rectangle(cr, screen.x, screen.y, screen.width, screen.height);
  setColour(cr, kScreenFill);
  // Keeps the path, so the same rectangle can be stroked as the edge below; a plain fill would
  // clear it.
  cairo_fill_preserve(cr);
  setColour(cr, kScreenEdge);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);

  setColour(cr, kGrey);
  for (const CalibrationTarget& t : kCalibrationTargets) {
    // targetPixel rounds down to a whole pixel, and the half moves to its middle: on a side of
    // 1920, 102 units give pixel 95, drawn at 95.5.
    Point2 pixel{targetPixel(in.screenWidth, t.x) + 0.5, targetPixel(in.screenHeight, t.y) + 0.5};
    strokeCross(cr, map(pixel), kTargetArm, 1.2);
  }

  // A magnified line may leave the screen, but not its panel.
  cairo_save(cr);
  const Rect clip = screen.grown(kScreenGutter);
  cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
  cairo_clip(cr);
  // Every line first, then every pen on top, so no line hides where a pen touched.
  for (const AccuracyPoint& p : panel.points) {
    setColour(cr, scales.colours(p.error));
    const Point2 pen = penCentre(p);
    // The error is stretched in screen pixels, then mapped: 0.5 px magnified 20 times spans 10
    // screen pixels, which is 2.5 picture pixels at a picture scale of 0.25.
    const Point2 end = map(magnified(pen, p.landed, scales.magnification));
    strokeLine(cr, map(pen), end, kLineWidth);
    fillDot(cr, end, kLandingRadius);
  }
  setColour(cr, kInk);
  for (const AccuracyPoint& p : panel.points) fillDot(cr, map(penCentre(p)), kPenRadius);
  // Lifts the clip. A further clip can only narrow the current one, so without this the next panel
  // and the legend would be cut away.
  cairo_restore(cr);
}

// Row one: the colour scale with its ticks. Row two: what a dot, a line and a cross are,
// with a sample line of a stated error at the picture's magnification.
void drawLegend(cairo_t* cr, Rect legend, const AccuracyScales& scales, double pictureScale) {
  const double barY = legend.y + 12;
  const double barH = 10;
  double x = legend.x + drawText(cr, "error", {legend.x, barY + barH}, Align::kLeft, kLabel) + 10;
  const double barW = 260;
  cairo_pattern_t* gradient = cairo_pattern_create_linear(x, 0, x + barW, 0);
  // Eleven stops sample the colour function at each tenth of the scale and cairo blends between
  // them, so the bar follows the ramp that colours the lines.
  for (int k = 0; k <= 10; ++k) {
    Rgb c = scales.colours(scales.colours.top() * k / 10);
    cairo_pattern_add_color_stop_rgb(gradient, k / 10.0, c.r, c.g, c.b);
  }
  cairo_rectangle(cr, x, barY, barW, barH);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
  setColour(cr, kInk);
  for (double tick : scales.colours.ticks()) {
    // A tick sits at its share of the bar: with a top of 2.5, the tick for 1 px falls 104 right of
    // the bar's start.
    const double tx = x + barW * tick / scales.colours.top();
    strokeLine(cr, {tx, barY + barH}, {tx, barY + barH + 3}, 1);
    drawText(cr, scaleNumber(tick), {tx, barY + barH + 15}, Align::kCentre, kLabel);
  }
  drawText(cr, "px, and above", {x + barW + 14, barY + barH}, Align::kLeft, kLabel);

  const double rowY = legend.y + 52;
  const std::string target = "calibration target";
  // Measured ahead, so that the text drawn before it can shrink and leave room for the cross and
  // its words on the same row.
  const double targetW = 2 * kTargetArm + 6 + textWidth(cr, target, kLabel);
  x = legend.x;
  const Point2 pen{x + 4, rowY - 4};
  // The same product that sets a panel line's length, so the sample can be compared with the lines
  // by eye.
  const Point2 landing{pen.x + scales.sampleError * scales.magnification * pictureScale, pen.y};
  drawLanding(cr, pen, landing, scales.colours(scales.sampleError));
  x = landing.x + 8;
  constexpr double kGap = 18;
  x += drawText(cr,
                "pen \u2192 where the pointer landed: a " + scaleNumber(scales.sampleError) +
                    " px error drawn " + kTimes + " " + std::to_string(scales.magnification),
                {x, rowY}, Align::kLeft, kLabel, legend.right() - x - kGap - targetW);
  x += kGap;
  setColour(cr, kGrey);
  strokeCross(cr, {x + kTargetArm, rowY - 4}, kTargetArm, 1.2);
  drawText(cr, target, {x + 2 * kTargetArm + 6, rowY}, Align::kLeft, kLabel);
}

void draw(cairo_t* cr, const AccuracyPicture& in, const AccuracyLayout& layout) {
  const AccuracyResult& r = in.result;
  // One side is enough for the scale, since the layout shrinks width and height by the same
  // factor.
  const double pictureScale = layout.screens[0].width / in.screenWidth;
  const AccuracyScales scales = accuracyScales(r, in.screenWidth, in.screenHeight, pictureScale);
  const double inner = layout.width - 2 * kPictureMargin;
  const std::string grid = std::to_string(r.grid) + " x " + std::to_string(r.grid);
  drawText(cr,
           "Accuracy " + std::to_string(in.number) + ": " + grid + " grid " + measurementName(r) +
               ", panel " + panelWords(in.panel),
           {kPictureMargin, kPictureMargin + 16}, Align::kLeft, kTitle, inner);
  drawText(cr,
           "screen " + std::to_string(in.screenWidth) + " x " + std::to_string(in.screenHeight) +
               ", errors magnified " + kTimes + " " + std::to_string(scales.magnification),
           {kPictureMargin, kPictureMargin + 38}, Align::kLeft, kSubtitle, inner);

  std::vector<Panel> panels;
  // This choice must agree with accuracyPanels, which set how many rectangles the loop below can
  // index.
  if (r.reference) {
    panels.push_back({"through the table: " + statsWords(r.stats), r.points});
    panels.push_back({"affine reference: " + statsWords(r.reference->stats), r.reference->points});
  } else {
    panels.push_back({"nominal linear map: " + statsWords(r.stats), r.points});
  }
  for (size_t k = 0; k < panels.size(); ++k) {
    drawPanel(cr, in, panels[k], layout.panels[k], layout.screens[k], scales);
  }
  drawLegend(cr, layout.legend, scales, pictureScale);
}

}  // namespace

// The picture holds its result by reference, so the result must live until this returns.
std::optional<std::string> writeAccuracyPicture(const std::filesystem::path& base,
                                                const AccuracyPicture& picture) {
  const AccuracyLayout layout =
      accuracyLayout(picture.screenWidth, picture.screenHeight, accuracyPanels(picture.result));
  return writePicture(base, layout.width, layout.height,
                      [&](cairo_t* cr) { draw(cr, picture, layout); });
}

}  // namespace ce::cesim
