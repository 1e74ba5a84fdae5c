// shot and expect pixel: the framebuffer as it is now.
#include <ce/screen.h>

#include "machine/device_time.h"
#include "lines/hex_text.h"
#include "lines/line_handlers.h"

namespace ce::cesim {

// A relative FILE lands in the output folder (--out), else in the current directory.
Outcome perform(Session& s, const sc::Shot& line) {
  std::string error;
  std::string file = outputFile(s, line.file).string();
  // Checked before the run for a scenario's lines; the console's come now.
  if (std::string refused = overwritesRunFile(s, "shot", file); !refused.empty())
    return failed(refused);
  if (!ce::screen::writePng(file, error)) return failed("cannot write " + file + ": " + error);
  return std::nullopt;
}

Outcome perform(Session&, const sc::ExpectPixel& line) {
  uint32_t found = 0;
  if (holds([&] { return (found = ce::screen::pixel(line.x, line.y) & 0xFFFFFF) == line.rgb; })) {
    return std::nullopt;
  }
  return failed("expected the colour " + hexColour(line.rgb) + ", found " + hexColour(found));
}

}  // namespace ce::cesim
