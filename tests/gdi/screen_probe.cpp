/*
 * Sets up a cleared 640 x 480 screen for a test and offers ways to draw on it and inspect it.
 * Drawing goes through GDI and a DC, while the queries read the framebuffer through ce::screen, so
 * they don't rely on GetPixel. Pixels here are 0x00RRGGBB, unlike the COLORREFs that the drawing
 * calls take.
 */
#include "screen_probe.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "ce/screen.h"
#include "gdi/gdi_internal.h"

namespace gdi_test {

void ScreenTest::SetUp() {
  ce::screen::init(640, 480);
  dc = ce::gdi::createWindowDC(POINT{0, 0}, {RECT{0, 0, 640, 480}});
  ASSERT_NE(dc, nullptr);
  clear(kBackground);
}

void ScreenTest::TearDown() {
  EXPECT_TRUE(ce::gdi::releaseWindowDC(dc));
}

// Paints through `dc`, which must exist by then. 0x102030 becomes COLORREF 0x302010.
void ScreenTest::clear(uint32_t pixel) {
  // COLORREF of a 0x00RRGGBB pixel: red and blue swap.
  COLORREF c = RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
  HBRUSH brush = CreateSolidBrush(c);
  RECT all{0, 0, 640, 480};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
}

uint32_t at(int x, int y) {
  return ce::screen::pixel(x, y);
}

std::vector<POINT> pixelsOf(uint32_t pixel) {
  std::vector<uint32_t> shot = ce::screen::snapshot();
  int w = ce::screen::width();
  std::vector<POINT> found;
  // The snapshot runs row by row: at width 640, index 1283 is x = 3, y = 2.
  for (size_t i = 0; i < shot.size(); ++i)
    if (shot[i] == pixel)
      found.push_back(POINT{static_cast<LONG>(i % w), static_cast<LONG>(i / w)});
  return found;
}

RECT boundsOf(uint32_t pixel) {
  // Starts inside out, so the first pixel found sets all four sides: (5, 7) alone gives {5, 7, 6,
  // 8}.
  RECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (POINT p : pixelsOf(pixel)) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x + 1);
    r.bottom = std::max(r.bottom, p.y + 1);
  }
  if (r.left > r.right) r = RECT{0, 0, 0, 0};
  return r;
}

::testing::AssertionResult matches(const RECT& area,
                                   const std::function<uint32_t(int x, int y)>& expected) {
  std::ostringstream out;
  int wrong = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      // The scan itself draws nothing, so `expected` may read the screen too, as a mirror-image
      // check does.
      uint32_t want = expected(x, y), got = at(x, y);
      if (want == got) continue;
      if (++wrong <= 8)
        out << " (" << x << "," << y << ") is " << std::hex << got << " not " << want << std::dec;
    }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ:" << out.str();
}

std::string testName(const std::string& words) {
  std::string name;
  bool upper = true;
  // "2-pixel pen" becomes "2PixelPen".
  for (char c : words) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      upper = true;
      continue;
    }
    name.push_back(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
    upper = false;
  }
  return name;
}

uint64_t screenHash() {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  // Shifts take the bytes lowest first, whatever the machine's byte order.
  for (uint32_t p : ce::screen::snapshot())
    for (int i = 0; i < 4; ++i) h = (h ^ ((p >> (8 * i)) & 0xFF)) * 1099511628211ull;
  return h;
}

void withPenAndBrush(HDC dc, int penWidth, COLORREF pen, COLORREF brush,
                     const std::function<void()>& draw) {
  HPEN p = CreatePen(PS_SOLID, penWidth, pen);
  HBRUSH b = CreateSolidBrush(brush);
  HGDIOBJ oldPen = SelectObject(dc, p);
  HGDIOBJ oldBrush = SelectObject(dc, b);
  draw();
  // The old objects go back first, so that neither new one is still selected when it is deleted.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  EXPECT_TRUE(DeleteObject(p));
  EXPECT_TRUE(DeleteObject(b));
}

}  // namespace gdi_test
