// Text: ExtTextOutW, DrawTextW and extents, drawn with the DC's font and colours. The
// point given to ExtTextOutW is the top left of the text cell.
#include <algorithm>

#include "gdi/colour.h"
#include "gdi/dc.h"
#include "gdi/fonts.h"
#include "gdi/gdi_internal.h"
#include "gdi/text_layout.h"
#include "kernel/scheduler/platform_call.h"

using namespace ce::gdi;

namespace {

constexpr int kMaxFontPixels = 512;

std::u16string_view textOf(LPCWSTR text, int count) {
  if (!text) return {};
  if (count < 0) return std::u16string_view(text);
  return std::u16string_view(text, static_cast<size_t>(count));
}

// A DC always holds a live font: a selected font cannot be deleted.
const Font& fontOf(const DeviceContext& dc) {
  return *findAs<Font>(dc.font);
}

// One line with its cell's top left at (x, y); `dx` gives the advances when not null.
void drawLine(Canvas& canvas, const DeviceContext& dc, const Font& font, int x, int y,
              std::u32string_view text, const INT* dx) {
  const fonts::Metrics m = fonts::metrics(font);
  if (dc.bkMode == OPAQUE) {
    int w = 0;
    for (size_t i = 0; i < text.size(); ++i) w += dx ? dx[i] : fonts::advance(font, text[i]);
    canvas.fillRect(RECT{x, y, x + w, y + m.height}, pixelOf(dc.bkColour));
  }
  const uint32_t ink = pixelOf(dc.textColour);
  const int baseline = y + m.ascent;
  for (size_t i = 0; i < text.size(); ++i) {
    const fonts::Glyph* g = fonts::glyph(font, text[i]);
    if (g)
      for (int gy = 0; gy < g->height; ++gy)
        for (int gx = 0; gx < g->width; ++gx)
          canvas.blendPixel(x + g->left + gx, baseline - g->top + gy, ink,
                            g->coverage[static_cast<size_t>(gy) * g->width + gx]);
    x += dx ? dx[i] : fonts::advance(font, text[i]);
  }
}

}  // namespace

namespace ce::gdi {

HFONT createFont(int pixelHeight, bool bold) {
  if (pixelHeight < 1 || pixelHeight > kMaxFontPixels) return nullptr;
  auto guard = lockObjects();
  return static_cast<HFONT>(insertObject(Object{Font{pixelHeight, bold}}));
}

SIZE fontMetrics(HFONT font) {
  auto guard = lockObjects();
  const Font* f = findAs<Font>(font);
  if (!f) return SIZE{0, 0};
  fonts::Metrics m = fonts::metrics(*f);
  return SIZE{m.averageWidth, m.height};
}

}  // namespace ce::gdi

extern "C" {

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString,
                        UINT c, const INT* lpDx) {
  CE_PLATFORM_LEAF("ExtTextOutW");
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  if (!dc || (c > 0 && !lpString)) return FALSE;
  std::u32string text = fonts::decode(textOf(lpString, static_cast<int>(c)));
  // Advances are given per UTF-16 unit; surrogate pairs would misalign them.
  if (lpDx && text.size() != c) lpDx = nullptr;
  const Font& font = fontOf(*dc);
  drawOn(*dc, [&](Canvas& canvas) {
    if (lprect && (options & ETO_OPAQUE)) canvas.fillRect(*lprect, pixelOf(dc->bkColour));
    if (lprect && (options & ETO_CLIPPED)) canvas.limitTo(*lprect);
    drawLine(canvas, *dc, font, x, y, text, lpDx);
  });
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  CE_PLATFORM_LEAF("GetTextExtentPoint32W");
  if (!psizl || c < 0 || (c > 0 && !lpString)) return FALSE;
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  if (!dc) return FALSE;
  const Font& font = fontOf(*dc);
  psizl->cx = fonts::width(font, fonts::decode(textOf(lpString, c)));
  psizl->cy = fonts::metrics(font).height;
  return TRUE;
}

// Returns the height of the text, or with DT_VCENTER or DT_BOTTOM the offset from the
// box's top to the bottom of the text; DT_CALCRECT measures without drawing.
int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  CE_PLATFORM_LEAF("DrawTextW");
  if (!lprc || (cchText != 0 && !lpchText)) return 0;
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  if (!dc) return 0;
  const Font& font = fontOf(*dc);
  const fonts::Metrics m = fonts::metrics(font);
  auto measure = [&](std::u32string_view s) { return fonts::width(font, s); };
  const RECT box = *lprc;
  std::vector<std::u32string> lines =
      layoutLines(fonts::decode(textOf(lpchText, cchText)), format, box.right - box.left, measure);
  const int total = static_cast<int>(lines.size()) * m.height;
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const auto& line : lines) widest = std::max(widest, measure(line));
    lprc->right = lprc->left + widest;
    lprc->bottom = lprc->top + total;
    return total;
  }
  int top = box.top;
  if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
    top = box.top + (box.bottom - box.top - m.height) / 2;
  else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
    top = box.bottom - m.height;
  drawOn(*dc, [&](Canvas& canvas) {
    if (!(format & DT_NOCLIP)) canvas.limitTo(box);
    int y = top;
    for (const auto& line : lines) {
      int x = box.left;
      if (format & DT_CENTER)
        x = box.left + (box.right - box.left - measure(line)) / 2;
      else if (format & DT_RIGHT)
        x = box.right - measure(line);
      drawLine(canvas, *dc, font, x, y, line, nullptr);
      y += m.height;
    }
  });
  return top == box.top ? total : top - box.top + total;
}

}  // extern "C"
