// Screen positions in 1/2048 of the screen's width or height.
#pragma once
#include <windows.h>

// Pixels of `units` along a screen dimension of `size` pixels: (size * units) >> 11.
inline int UnitsToPixels(int size, int units) {
  return (size * units) >> 11;
}

inline int ScreenWidth() {
  return GetSystemMetrics(SM_CXSCREEN);
}
inline int ScreenHeight() {
  return GetSystemMetrics(SM_CYSCREEN);
}
