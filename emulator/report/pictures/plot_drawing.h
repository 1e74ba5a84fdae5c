// The few strokes both pictures are made of, on a cairo context: colours, text, dots,
// lines and crosses.
#pragma once
#include <cairo.h>

#include <string>

#include "report/pictures/error_colours.h"
#include "report/pictures/plot_geometry.h"

namespace ce::cesim {

constexpr Rgb kInk{0.13, 0.13, 0.13};
constexpr Rgb kGrey{0.55, 0.55, 0.55};

void setColour(cairo_t* cr, Rgb colour);

enum class Align { kLeft, kCentre, kRight };

struct TextStyle {
  double size = 12;
  bool bold = false;
  Rgb colour = kInk;
};

// `text` (UTF-8) with its baseline at `at.y`, shrunk to `maxWidth` when wider (0: as it
// comes). Returns the width it took.
double drawText(cairo_t* cr, const std::string& text, Point2 at, Align align, TextStyle style,
                double maxWidth = 0);
double textWidth(cairo_t* cr, const std::string& text, TextStyle style);

void fillDot(cairo_t* cr, Point2 centre, double radius);
void strokeLine(cairo_t* cr, Point2 from, Point2 to, double width);
void strokeCross(cairo_t* cr, Point2 centre, double arm, double width);
void strokeRing(cairo_t* cr, Point2 centre, double radius, double width);

}  // namespace ce::cesim
