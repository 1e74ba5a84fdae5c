#include "person/pointer_input.h"

#include <windows.h>

#include <ce/screen.h>

namespace ce::cesim {
namespace {

// Absolute coordinates span 0..65535 across the screen; aim at the pixel's centre.
DWORD absolute(int pixel, int size) {
  return static_cast<DWORD>(((2 * static_cast<int64_t>(pixel) + 1) * 65536) / (2 * size));
}

}  // namespace

void mouseAt(uint32_t buttons, int x, int y) {
  mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | buttons, absolute(x, ce::screen::width()),
              absolute(y, ce::screen::height()), 0, 0);
}

}  // namespace ce::cesim
