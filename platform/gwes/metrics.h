// Sizes of the window system's own parts, shared by drawing, hit testing and
// GetSystemMetrics.
#pragma once

namespace ce::gwes {

constexpr int kCaptionHeight = 20;
constexpr int kDialogFrame = 3;
constexpr int kBorder = 1;
constexpr int kIconSize = 32;
constexpr int kSmallIconSize = 16;
constexpr int kTaskbarHeight = 26;
// Pixel height of the 8-point dialog and control font (DejaVu Sans at 96 dpi).
constexpr int kDefaultFontPoints = 8;
int fontPixelHeight(int points);

}  // namespace ce::gwes
