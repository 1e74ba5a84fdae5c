#include "report/pictures/picture_files.h"

#include <cairo-svg.h>

#include <memory>

namespace ce::cesim {
namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The first failure of drawing on `surface`, or of the surface itself.
cairo_status_t paint(cairo_surface_t* surface, const std::function<void(cairo_t*)>& draw) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  draw(cr);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  return status;
}

std::string cannotWrite(const std::string& file, cairo_status_t status) {
  return "cannot write " + file + " (" + cairo_status_to_string(status) + ")";
}

}  // namespace

std::string pictureName(const std::filesystem::path& report, const std::string& what) {
  return report.stem().string() + "-" + what;
}

std::optional<std::string> writePicture(const std::filesystem::path& base, int width, int height,
                                        const std::function<void(cairo_t*)>& draw) {
  const std::string png = base.string() + ".png";
  Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                cairo_surface_destroy);
  cairo_status_t status = paint(image.get(), draw);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png(image.get(), png.c_str());
  if (status != CAIRO_STATUS_SUCCESS) return cannotWrite(png, status);

  // The SVG surface writes its file as it goes, and last when it is finished.
  const std::string svg = base.string() + ".svg";
  Surface vector(cairo_svg_surface_create(svg.c_str(), width, height), cairo_surface_destroy);
  // As large as the PNG on a screen.
  cairo_svg_surface_set_document_unit(vector.get(), CAIRO_SVG_UNIT_PX);
  status = paint(vector.get(), draw);
  cairo_surface_finish(vector.get());
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(vector.get());
  if (status != CAIRO_STATUS_SUCCESS) return cannotWrite(svg, status);
  return std::nullopt;
}

}  // namespace ce::cesim
