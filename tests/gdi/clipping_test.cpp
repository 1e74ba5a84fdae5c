// Window DCs: drawing lands at the DC's origin and only inside its visible region.
#include "gdi/gdi_internal.h"
#include "screen_probe.h"

namespace gdi_test {
namespace {

// A screen pixel in 0xRRGGBB order, while RGB() packs red lowest. Pure green reads the same in
// both, so this matches RGB(0, 255, 0).
constexpr uint32_t kBrush = 0x00FF00;

class Clipping : public ScreenTest {
 protected:
  // The rectangle is in logical coordinates. From an origin such as (100, 50) it spans screen
  // columns -900 to 1100 and rows -950 to 1050, more than the whole 640 x 480 screen, so a pixel
  // left unpainted was held back by the visible region.
  void fillEverything(HDC target) {
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    RECT all{-1000, -1000, 1000, 1000};
    FillRect(target, &all, brush);
    DeleteObject(brush);
  }
};

TEST_F(Clipping, OnlyTheVisibleRectanglesArePainted) {
  // Two overlapping rectangles and one reaching past the screen's edge.
  std::vector<RECT> visible{{100, 50, 200, 150}, {150, 100, 250, 200}, {600, 400, 700, 500}};
  // The visible rectangles are in screen coordinates and do not move with the origin, which is why
  // the first one starts at (100, 50) as well.
  HDC window = ce::gdi::createWindowDC(POINT{100, 50}, visible);
  fillEverything(window);
  EXPECT_TRUE(ce::gdi::releaseWindowDC(window));
  EXPECT_TRUE(matches(RECT{0, 0, 640, 480}, [&](int x, int y) {
    for (const RECT& r : visible)
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return kBrush;
    return kBackground;
  }));
}

TEST_F(Clipping, LogicalCoordinatesStartAtTheOrigin) {
  HDC window = ce::gdi::createWindowDC(POINT{300, 200}, {RECT{300, 200, 400, 300}});
  SetPixel(window, 0, 0, RGB(255, 0, 0));
  // The last pixel inside: 300 + 99 and 200 + 99 give (399, 299), as right and bottom edges are
  // exclusive.
  SetPixel(window, 99, 99, RGB(255, 0, 0));
  EXPECT_EQ(SetPixel(window, 100, 50, RGB(255, 0, 0)), CLR_INVALID);  // outside
  EXPECT_EQ(SetPixel(window, -1, 50, RGB(255, 0, 0)), CLR_INVALID);
  EXPECT_EQ(GetPixel(window, 99, 99), RGB(255, 0, 0));
  ce::gdi::releaseWindowDC(window);
  // Exactly two red pixels, so the refused calls left nothing on the screen.
  EXPECT_EQ(pixelsOf(0xFF0000).size(), 2u);
  EXPECT_EQ(at(300, 200), 0xFF0000u);
  EXPECT_EQ(at(399, 299), 0xFF0000u);
}

TEST_F(Clipping, ShapesAndLinesAreClippedToo) {
  HDC window = ce::gdi::createWindowDC(POINT{0, 0}, {RECT{0, 0, 50, 50}});
  withPenAndBrush(window, 5, RGB(255, 0, 0), RGB(0, 255, 0), [&] {
    Ellipse(window, 20, 20, 120, 120);
    // Starts outside the region at the top left and ends far to its right, so clipping must work
    // on either side of a shape.
    Rectangle(window, -30, -30, 300, 10);
    MoveToEx(window, 0, 45, nullptr);
    LineTo(window, 600, 45);
  });
  ce::gdi::releaseWindowDC(window);
  // Inside the region the expected value is the pixel itself, so only pixels outside it can fail
  // here.
  EXPECT_TRUE(matches(RECT{0, 0, 640, 480},
                      [&](int x, int y) { return x < 50 && y < 50 ? at(x, y) : kBackground; }));
  EXPECT_EQ(at(49, 45), 0xFF0000u);
}

TEST_F(Clipping, ANewVisibleRegionTakesEffect) {
  HDC window = ce::gdi::createWindowDC(POINT{0, 0}, {RECT{0, 0, 10, 10}});
  // Replaces both origin and region. Exactly 100 pixels from column 20 on show that nothing of the
  // old 10 x 10 region remains.
  ce::gdi::setVisibleRegion(window, POINT{20, 20}, {RECT{20, 20, 30, 30}});
  fillEverything(window);
  ce::gdi::releaseWindowDC(window);
  EXPECT_EQ(boundsOf(kBrush).left, 20);
  EXPECT_EQ(boundsOf(kBrush).right, 30);
  EXPECT_EQ(pixelsOf(kBrush).size(), 100u);
}

TEST_F(Clipping, AnEmptyRegionDrawsNothing) {
  HDC window = ce::gdi::createWindowDC(POINT{0, 0}, {});
  fillEverything(window);
  EXPECT_EQ(GetPixel(window, 0, 0), CLR_INVALID);
  ce::gdi::releaseWindowDC(window);
  EXPECT_EQ(pixelsOf(kBackground).size(), 640u * 480u);
}

TEST_F(Clipping, ReleasedDCsAreRefused) {
  HDC window = ce::gdi::createWindowDC(POINT{0, 0}, {RECT{0, 0, 10, 10}});
  // The refusal leaves the DC alive, or the release that follows could not succeed.
  EXPECT_FALSE(DeleteDC(window));  // window DCs go back through ReleaseDC
  EXPECT_TRUE(ce::gdi::releaseWindowDC(window));
  EXPECT_FALSE(ce::gdi::releaseWindowDC(window));
  EXPECT_FALSE(LineTo(window, 5, 5));
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(ce::gdi::releaseWindowDC(memory));
  EXPECT_TRUE(DeleteDC(memory));
}

// Coordinates far outside the screen are clipped exactly, without overflow, and only the
// visible part is walked.
TEST_F(Clipping, ExtremeCoordinates) {
  withPenAndBrush(dc, 1, RGB(255, 0, 0), RGB(0, 255, 0), [&] {
    // The line is 4,000,000,000 long, more than a signed 32-bit integer holds, so even the
    // difference of its ends would overflow there.
    MoveToEx(dc, -2000000000, 100, nullptr);
    LineTo(dc, 2000000000, 100);
    MoveToEx(dc, -1000000000, -1000000000, nullptr);
    LineTo(dc, 1000000000, 1000000000);
  });
  EXPECT_TRUE(matches(RECT{0, 0, 640, 480},
                      [](int x, int y) { return y == 100 || x == y ? 0xFF0000u : kBackground; }));

  // The screen lies deep inside this ellipse and its outline far outside the screen, so every
  // pixel takes the brush.
  withPenAndBrush(dc, 3, RGB(255, 0, 0), RGB(0, 255, 0),
                  [&] { EXPECT_TRUE(Ellipse(dc, -100000000, -100000000, 100000000, 100000000)); });
  EXPECT_EQ(pixelsOf(kBrush).size(), 640u * 480u);

  withPenAndBrush(dc, 5, RGB(255, 0, 0), RGB(0, 0, 255), [&] {
    EXPECT_TRUE(Rectangle(dc, -100000000, 10, 100000000, 20));
    // Beyond the coordinate space shapes are refused.
    EXPECT_FALSE(Rectangle(dc, INT32_MIN, 0, INT32_MAX, 10));
    EXPECT_FALSE(Ellipse(dc, 0, 0, 10, 1 << 30));
  });
  EXPECT_EQ(at(320, 8), 0xFF0000u);   // the top edge's band, rows 8 to 12
  EXPECT_EQ(at(320, 15), 0x0000FFu);  // the brush
  // Still the ellipse's colour. The refused rectangle covered rows 0 to 9, so it would show here
  // had it drawn anything.
  EXPECT_EQ(at(320, 7), kBrush);

  HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
  // Unlike the shapes, a fill accepts the full integer range. Adding the origin's 600 to INT32_MAX
  // would overflow 32 bits, yet the whole screen must be painted.
  RECT all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  HDC shifted = ce::gdi::createWindowDC(POINT{600, 400}, {RECT{0, 0, 640, 480}});
  EXPECT_TRUE(FillRect(shifted, &all, brush));
  ce::gdi::releaseWindowDC(shifted);
  DeleteObject(brush);
  EXPECT_EQ(pixelsOf(0x010101).size(), 640u * 480u);
  EXPECT_EQ(CreatePen(PS_SOLID, 100000, 0), nullptr);
}

}  // namespace
}  // namespace gdi_test
