// A linearization table as a perfect calibration would write it: every entry the panel
// model's noise-free reading at the pixel of its grid position.
#pragma once
#include <cmath>
#include <string>

#include <device/panel_model.h>

#include "report/calibration_targets.h"
#include "report/pictures/table_warp.h"

namespace ce::cesim {

inline TableParameters tableOn(const std::string& profile, int width = 640, int height = 480) {
  ce::device::PanelModel panel({ce::device::panelProfile(profile)->warp, 0.0}, width, height, 0);
  TableParameters table{};
  for (int e = 0; e < ce::device::kTableEntries; ++e) {
    const Point2 at = entryPosition(e);
    const ce::device::RawReading r = panel.read(targetPixel(width, int(std::lround(at.x * 2048))),
                                                targetPixel(height, int(std::lround(at.y * 2048))));
    table[2 * e] = static_cast<uint16_t>(r.x);
    table[2 * e + 1] = static_cast<uint16_t>(r.y);
  }
  return table;
}

}  // namespace ce::cesim
