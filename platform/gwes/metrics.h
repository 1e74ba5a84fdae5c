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
// The dialog and control font: 8 points of DejaVu Sans.
constexpr int kDefaultFontPoints = 8;
int fontPixelHeight(int points);

}  // namespace ce::gwes
