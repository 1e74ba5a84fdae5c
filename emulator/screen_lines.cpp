// shot and expect pixel: the framebuffer as it is now.
#include <ce/screen.h>

#include "device_time.h"
#include "hex_text.h"
#include "line_handlers.h"

namespace ce::cesim {

// FILE is taken relative to the current directory, as any path on cesim's command line.
Outcome perform(Session&, const sc::Shot& line) {
  std::string error;
  if (!ce::screen::writePng(line.file, error))
    return failed("cannot write " + line.file + ": " + error);
  return std::nullopt;
}

Outcome perform(Session&, const sc::ExpectPixel& line) {
  uint32_t found = 0;
  if (holdsWithinGrace(
          [&] { return (found = ce::screen::pixel(line.x, line.y) & 0xFFFFFF) == line.rgb; })) {
    return std::nullopt;
  }
  return failed("expected the colour " + hexColour(line.rgb) + ", found " + hexColour(found));
}

}  // namespace ce::cesim
