// The pen and brush of a DC, resolved for one drawing operation.
#pragma once
#include <optional>
#include <vector>

#include "gdi/canvas.h"
#include "gdi/objects.h"
#include "gdi/raster.h"

namespace ce::gdi {

class Stroke {
 public:
  explicit Stroke(const DeviceContext& dc);  // needs lockObjects()

  bool none() const { return none_; }
  bool wide() const { return width_ > 1; }
  int width() const { return width_; }
  uint32_t pixel() const { return pixel_; }
  // Paints the pen centred on one point.
  void plot(Canvas& canvas, int x, int y) const;

 private:
  bool none_ = true;
  int width_ = 1;
  uint32_t pixel_ = 0;
  std::vector<raster::StampRow> stamp_;
};

// The brush's pixel colour, or nothing for a hollow or unknown brush. Needs lockObjects().
std::optional<uint32_t> brushPixel(HGDIOBJ brush);

}  // namespace ce::gdi
