/*
 * Paints the basic shapes and text of windows and controls through GDI. Solid areas, outlines and
 * 3D edges are built from fill, while lines and text select a pen or font into the caller's DC and
 * restore the old one before deleting their own. Rectangles exclude their right and bottom, so the
 * last column is right - 1.
 */
#include "gwes/draw.h"

#include <cstdint>

#include "gdi/gdi_internal.h"

namespace ce::gwes::draw {

COLORREF systemColor(int index) {
  switch (index) {
    case COLOR_WINDOW:
      return kWindow;
    case COLOR_WINDOWTEXT:
      return kText;
    // Indexes without a case of their own share the grey of button faces.
    default:
      return kFace;
  }
}

void fill(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color, int width) {
  HPEN pen = CreatePen(PS_SOLID, width, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  // The old pen goes back first, as a GDI object should not be deleted while selected into a DC.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void outline(HDC dc, const RECT& r, COLORREF color) {
  fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, color);
  fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, color);
  fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, color);
  fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, color);
}

void edge(HDC dc, const RECT& r, bool raised) {
  COLORREF light = raised ? kHighlight : kShadow;
  COLORREF dark = raised ? kDark : kHighlight;
  COLORREF innerDark = raised ? kShadow : kFace;
  // The light strips stop one pixel short, leaving the top-right and bottom-left corners to the
  // dark ones. In a 10 by 10 rectangle at the origin, light covers x 0 to 8 of the top row, dark
  // takes column 9, and the inner shade lies in row 8 and column 8.
  fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, light);
  fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, light);
  fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, dark);
  fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, dark);
  fill(dc, RECT{r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, innerDark);
  fill(dc, RECT{r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, innerDark);
}

void fillWithBrush(HDC dc, const RECT& r, HBRUSH brush) {
  auto value = reinterpret_cast<uintptr_t>(brush);
  if (value == 0) return;
  // Small values are a colour index plus one, not handles: 6 means index 5, COLOR_WINDOW, and
  // fills white. A null brush paints nothing.
  if (value <= 0x40) {
    fill(dc, r, systemColor(static_cast<int>(value) - 1));
    return;
  }
  FillRect(dc, &r, brush);
}

void text(HDC dc, RECT r, std::u16string_view s, COLORREF color, UINT format, int pixelHeight,
          bool bold, HFONT font) {
  // A font is created, and later deleted, just when the caller gave none.
  HFONT own = font ? nullptr : ce::gdi::createFont(pixelHeight, bold);
  HGDIOBJ old = SelectObject(dc, font ? font : own);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  DrawTextW(dc, s.data(), static_cast<int>(s.size()), &r, format);
  SelectObject(dc, old);
  if (own) DeleteObject(own);
}

SIZE textExtent(std::u16string_view s, int pixelHeight, bool bold) {
  SIZE size{0, 0};
  // Measuring needs a DC but no window, so this one has an empty region.
  HDC dc = ce::gdi::createWindowDC(POINT{0, 0}, {});
  HFONT font = ce::gdi::createFont(pixelHeight, bold);
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, s.data(), static_cast<int>(s.size()), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  ce::gdi::releaseWindowDC(dc);
  return size;
}

}  // namespace ce::gwes::draw
