// The platform's look: grey faces, 3D edges, black DejaVu Sans text. Every helper makes
// and deletes its own pens, brushes and fonts.
#pragma once
#include <string_view>

#include <windows.h>

namespace ce::gwes::draw {

constexpr COLORREF kFace = RGB(0xC0, 0xC0, 0xC0);
constexpr COLORREF kShadow = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kHighlight = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kDark = RGB(0, 0, 0);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kDisabledText = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kActiveCaption = RGB(0, 0, 0x80);
constexpr COLORREF kInactiveCaption = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kCaptionText = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kDesktop = RGB(0x3A, 0x6E, 0xA5);
constexpr COLORREF kWindow = RGB(0xFF, 0xFF, 0xFF);

// Colours of the COLOR_* indexes (a class brush may be given as index + 1).
COLORREF systemColor(int index);

void fill(HDC dc, const RECT& r, COLORREF color);
void outline(HDC dc, const RECT& r, COLORREF color);
void line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color, int width = 1);
// A two-pixel edge: raised (light top-left) or sunken.
void edge(HDC dc, const RECT& r, bool raised);
// Fill with a class background brush (a real brush or a COLOR_* index + 1).
void fillWithBrush(HDC dc, const RECT& r, HBRUSH brush);
// Text in `font`, or the platform font of that pixel height.
void text(HDC dc, RECT r, std::u16string_view s, COLORREF color, UINT format, int pixelHeight,
          bool bold = false, HFONT font = nullptr);
SIZE textExtent(std::u16string_view s, int pixelHeight, bool bold = false);

}  // namespace ce::gwes::draw
