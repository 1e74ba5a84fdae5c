/*
 * Wraps cairo calls for text and simple shapes. The shapes use whatever colour is current, so
 * callers set it first, while text sets its own and leaves it behind.
 */
#include "report/pictures/plot_drawing.h"

#include <cmath>
#include <numbers>

namespace ce::cesim {
namespace {

void selectFont(cairo_t* cr, const TextStyle& style) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         style.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, style.size);
}

}  // namespace

void setColour(cairo_t* cr, Rgb colour) {
  cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
}

double textWidth(cairo_t* cr, const std::string& text, TextStyle style) {
  selectFont(cr, style);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  // The advance rather than the inked width, so trailing spaces count and text can be placed after
  // it.
  return extents.x_advance;
}

double drawText(cairo_t* cr, const std::string& text, Point2 at, Align align, TextStyle style,
                double maxWidth) {
  double width = textWidth(cr, text, style);
  if (maxWidth > 0 && width > maxWidth) {
    // Scales the font by the excess: text 400 wide with room for 300 gets three quarters of its
    // size. Measuring again keeps alignment and the returned width true to what is drawn. The
    // style is a copy, so the caller's stays as it was.
    style.size *= maxWidth / width;
    width = textWidth(cr, text, style);
  }
  double x = at.x;
  if (align == Align::kCentre) x -= width / 2;
  if (align == Align::kRight) x -= width;
  setColour(cr, style.colour);
  cairo_move_to(cr, x, at.y);
  cairo_show_text(cr, text.c_str());
  return width;
}

void fillDot(cairo_t* cr, Point2 centre, double radius) {
  // Without a new sub-path, the arc would be joined by a line to any current point.
  cairo_new_sub_path(cr);
  cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
}

void strokeLine(cairo_t* cr, Point2 from, Point2 to, double width) {
  cairo_set_line_width(cr, width);
  // With round caps, a line of no length still shows as a dot.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, from.x, from.y);
  cairo_line_to(cr, to.x, to.y);
  cairo_stroke(cr);
}

void strokeCross(cairo_t* cr, Point2 centre, double arm, double width) {
  strokeLine(cr, {centre.x - arm, centre.y}, {centre.x + arm, centre.y}, width);
  strokeLine(cr, {centre.x, centre.y - arm}, {centre.x, centre.y + arm}, width);
}

void strokeRing(cairo_t* cr, Point2 centre, double radius, double width) {
  cairo_set_line_width(cr, width);
  cairo_new_sub_path(cr);
  cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
  cairo_stroke(cr);
}

}  // namespace ce::cesim
