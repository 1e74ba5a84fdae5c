// Rectangles, ellipses and FillRect: right and bottom edges left out, pens on the outline.
#include "screen_probe.h"

namespace gdi_test {
namespace {

constexpr uint32_t kPen = 0xFF0000;
constexpr uint32_t kBrush = 0x00FF00;

class Shapes : public ScreenTest {
 protected:
  void drawRectangle(int penWidth, RECT r) {
    withPenAndBrush(dc, penWidth, RGB(255, 0, 0), RGB(0, 255, 0),
                    [&] { Rectangle(dc, r.left, r.top, r.right, r.bottom); });
  }
  void drawEllipse(int penWidth, RECT r) {
    withPenAndBrush(dc, penWidth, RGB(255, 0, 0), RGB(0, 255, 0),
                    [&] { Ellipse(dc, r.left, r.top, r.right, r.bottom); });
  }
};

TEST_F(Shapes, FillRectLeavesOutRightAndBottom) {
  HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
  RECT r{10, 20, 30, 25};
  EXPECT_TRUE(FillRect(dc, &r, brush));
  RECT inverted{50, 50, 40, 60};
  FillRect(dc, &inverted, brush);
  DeleteObject(brush);
  EXPECT_TRUE(matches(RECT{0, 0, 100, 100}, [](int x, int y) {
    return x >= 10 && x < 30 && y >= 20 && y < 25 ? kBrush : kBackground;
  }));
}

TEST_F(Shapes, FillRectRefusesWhatIsNotABrush) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  RECT r{0, 0, 10, 10};
  EXPECT_FALSE(FillRect(dc, &r, reinterpret_cast<HBRUSH>(pen)));
  EXPECT_FALSE(FillRect(dc, &r, nullptr));
  DeleteObject(pen);
  EXPECT_EQ(pixelsOf(kBackground).size(), 640u * 480u);
}

TEST_F(Shapes, RectangleOutlineAndInteriorWithOnePixelPen) {
  drawRectangle(1, RECT{10, 10, 20, 15});
  EXPECT_TRUE(matches(RECT{0, 0, 40, 40}, [](int x, int y) {
    if (x < 10 || x > 19 || y < 10 || y > 14) return kBackground;
    return x == 10 || x == 19 || y == 10 || y == 14 ? kPen : kBrush;
  }));
}

TEST_F(Shapes, RectangleCornersInAnyOrder) {
  drawRectangle(1, RECT{20, 15, 10, 10});
  EXPECT_EQ(boundsOf(kPen).left, 10);
  EXPECT_EQ(boundsOf(kPen).right, 20);
  EXPECT_EQ(boundsOf(kPen).bottom, 15);
}

// A wider pen is centred on the outermost pixels of the box; an even width puts its extra
// pixel up and left, as a line of that width does.
struct WideRect {
  int width;
  int before;  // pixels of the pen outside the box's outermost pixel, on the left and top
  int after;   // and inside it
};

class WideRectangle : public Shapes, public ::testing::WithParamInterface<WideRect> {};

TEST_P(WideRectangle, PenStraddlesTheOutline) {
  const WideRect c = GetParam();
  drawRectangle(c.width, RECT{100, 100, 140, 130});
  // Along the middle of each edge the band is `width` pixels across.
  auto band = [&](int v, int edge) { return v >= edge - c.before && v <= edge + c.after; };
  EXPECT_TRUE(matches(RECT{90, 115, 150, 116}, [&](int x, int) {
    if (band(x, 100) || band(x, 139)) return kPen;
    return x > 100 && x < 139 ? kBrush : kBackground;
  }));
  EXPECT_TRUE(matches(RECT{120, 90, 121, 140}, [&](int, int y) {
    if (band(y, 100) || band(y, 129)) return kPen;
    return y > 100 && y < 129 ? kBrush : kBackground;
  }));
}

INSTANTIATE_TEST_SUITE_P(Gdi, WideRectangle,
                         ::testing::Values(WideRect{2, 1, 0}, WideRect{3, 1, 1}, WideRect{4, 2, 1},
                                           WideRect{5, 2, 2}),
                         [](const auto& info) {
                           return "Width" + std::to_string(info.param.width);
                         });

// The free-draw mark: a one-pixel pen's Rectangle from (x - 1, y - 1) to (x + 1, y + 1)
// paints exactly the 2 x 2 pixels x - 1..x, y - 1..y, and no brush at all.
class TwoByTwoMark : public Shapes, public ::testing::WithParamInterface<POINT> {};

TEST_P(TwoByTwoMark, PaintsExactlyFourPixels) {
  const POINT p = GetParam();
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
  HGDIOBJ old = SelectObject(dc, pen);  // the DC's own white brush stays selected
  Rectangle(dc, p.x - 1, p.y - 1, p.x + 1, p.y + 1);
  SelectObject(dc, old);
  DeleteObject(pen);
  EXPECT_TRUE(matches(RECT{0, 0, 640, 480}, [&](int x, int y) {
    bool in = (x == p.x - 1 || x == p.x) && (y == p.y - 1 || y == p.y);
    return in ? 0xFFFF00u : kBackground;
  }));
}

INSTANTIATE_TEST_SUITE_P(Gdi, TwoByTwoMark,
                         ::testing::Values(POINT{100, 100}, POINT{1, 1}, POINT{0, 0},
                                           POINT{640, 480}, POINT{639, 240}),
                         [](const auto& info) {
                           return "At" + std::to_string(info.param.x) + "_" +
                                  std::to_string(info.param.y);
                         });

TEST_F(Shapes, RectangleWithNullPenFillsOnePixelLess) {
  HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 10, 10, 20, 20);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  EXPECT_TRUE(matches(RECT{0, 0, 30, 30}, [](int x, int y) {
    return x >= 10 && x < 19 && y >= 10 && y < 19 ? kBrush : kBackground;
  }));
}

TEST_F(Shapes, SmallEllipseIsTheExpectedCircle) {
  drawEllipse(1, RECT{10, 10, 15, 15});
  const char* rows[] = {".ppp.", "pbbbp", "pbbbp", "pbbbp", ".ppp."};
  EXPECT_TRUE(matches(RECT{8, 8, 17, 17}, [&](int x, int y) {
    if (x < 10 || x > 14 || y < 10 || y > 14) return kBackground;
    char c = rows[y - 10][x - 10];
    return c == 'p' ? kPen : c == 'b' ? kBrush : kBackground;
  }));
}

struct EllipseCase {
  RECT box;
  int penWidth;
};

class EllipseShape : public Shapes, public ::testing::WithParamInterface<EllipseCase> {};

TEST_P(EllipseShape, IsSymmetricAndStaysInsideItsBox) {
  const EllipseCase c = GetParam();
  const RECT b = c.box;
  drawEllipse(c.penWidth, b);
  // Mirror images about both axes of the box are the same pixels.
  const int reach = c.penWidth / 2 + 1;
  RECT area{b.left - reach, b.top - reach, b.right + reach, b.bottom + reach};
  EXPECT_TRUE(matches(area, [&](int x, int y) { return at(b.left + b.right - 1 - x, y); }));
  EXPECT_TRUE(matches(area, [&](int x, int y) { return at(x, b.top + b.bottom - 1 - y); }));
  RECT pen = boundsOf(kPen);
  if (c.penWidth == 1) {
    // The one-pixel outline touches every side of the box and stays inside it.
    EXPECT_EQ(pen.left, b.left);
    EXPECT_EQ(pen.top, b.top);
    EXPECT_EQ(pen.right, b.right);
    EXPECT_EQ(pen.bottom, b.bottom);
  } else {
    // A wider pen straddles it: half outside.
    EXPECT_EQ(pen.left, b.left - c.penWidth / 2);
    EXPECT_EQ(pen.right, b.right + c.penWidth / 2);
  }
  // The brush fills the middle.
  EXPECT_EQ(at((b.left + b.right) / 2, (b.top + b.bottom) / 2), kBrush);
}

INSTANTIATE_TEST_SUITE_P(
    Gdi, EllipseShape,
    ::testing::Values(EllipseCase{{100, 100, 130, 130}, 1}, EllipseCase{{100, 100, 130, 130}, 2},
                      EllipseCase{{200, 200, 210, 210}, 2}, EllipseCase{{50, 60, 91, 80}, 1},
                      EllipseCase{{50, 60, 91, 80}, 3}, EllipseCase{{300, 100, 400, 301}, 5}),
    [](const auto& info) {
      const RECT& b = info.param.box;
      return std::to_string(b.right - b.left) + "x" + std::to_string(b.bottom - b.top) + "At" +
             std::to_string(b.left) + "Pen" + std::to_string(info.param.penWidth);
    });

TEST_F(Shapes, OnePixelEllipseOutlineIsClosed) {
  drawEllipse(1, RECT{100, 100, 161, 131});
  // Every brush pixel is enclosed: walking out from it in any of the four directions
  // meets the pen before the background.
  for (POINT p : pixelsOf(kBrush))
    for (POINT d : {POINT{1, 0}, POINT{-1, 0}, POINT{0, 1}, POINT{0, -1}}) {
      POINT q = p;
      while (at(q.x, q.y) == kBrush) q = POINT{q.x + d.x, q.y + d.y};
      ASSERT_EQ(at(q.x, q.y), kPen) << p.x << "," << p.y;
    }
}

TEST_F(Shapes, EmptyShapesDrawNothing) {
  drawRectangle(1, RECT{10, 10, 10, 20});
  drawEllipse(1, RECT{30, 30, 40, 30});
  EXPECT_EQ(pixelsOf(kBackground).size(), 640u * 480u);
}

TEST_F(Shapes, HollowBrushLeavesTheInterior) {
  HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Ellipse(dc, 10, 10, 40, 40);
  Rectangle(dc, 50, 10, 80, 40);
  SelectObject(dc, old);
  EXPECT_EQ(at(25, 25), kBackground);
  EXPECT_EQ(at(65, 25), kBackground);
  EXPECT_EQ(at(50, 25), 0x000000u);
}

TEST_F(Shapes, SetPixelAndGetPixel) {
  EXPECT_EQ(SetPixel(dc, 5, 6, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(at(5, 6), 0x010203u);
  EXPECT_EQ(GetPixel(dc, 5, 6), RGB(1, 2, 3));
  EXPECT_EQ(SetPixel(dc, -1, 6, RGB(1, 2, 3)), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, 640, 0), CLR_INVALID);
}

// The calibration's finished mark: a Rectangle of +-18 with a 2-pixel pen and a brush,
// both in the background colour, erases the blinking target (discs of +-15 and +-5 with
// 2-pixel outlines, a one-pixel cross of +-18) and nothing beyond one pixel around it.
TEST_F(Shapes, TargetErasedByItsRectangle) {
  const int px = 320, py = 240;
  withPenAndBrush(dc, 2, RGB(0, 0, 0), RGB(0, 255, 0), [&] {
    Ellipse(dc, px - 15, py - 15, px + 15, py + 15);
    Ellipse(dc, px - 5, py - 5, px + 5, py + 5);
  });
  withPenAndBrush(dc, 1, RGB(255, 255, 255), RGB(0, 0, 0), [&] {
    MoveToEx(dc, px - 18, py, nullptr);
    LineTo(dc, px + 18, py);
    MoveToEx(dc, px, py - 18, nullptr);
    LineTo(dc, px, py + 18);
  });
  withPenAndBrush(dc, 2, RGB(0x10, 0x20, 0x30), RGB(0x10, 0x20, 0x30),
                  [&] { Rectangle(dc, px - 18, py - 18, px + 18, py + 18); });
  EXPECT_EQ(pixelsOf(kBackground).size(), 640u * 480u);
}

}  // namespace
}  // namespace gdi_test
