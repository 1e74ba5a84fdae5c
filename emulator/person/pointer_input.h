// The mouse of the window system, fed straight with absolute mouse_event calls.
#pragma once
#include <cstdint>

namespace ce::cesim {

// One absolute mouse_event at the centre of screen pixel (x, y); `buttons` is 0,
// MOUSEEVENTF_LEFTDOWN or MOUSEEVENTF_LEFTUP (the move bit is always added).
void mouseAt(uint32_t buttons, int x, int y);

}  // namespace ce::cesim
