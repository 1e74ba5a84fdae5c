// Pens, brushes and stock objects: selection, deletion and the counts of live objects.
#include "ce/live_counts.h"
#include "screen_probe.h"

namespace gdi_test {
namespace {

class Objects : public ScreenTest {};

TEST_F(Objects, SelectObjectReturnsThePreviousObjectOfThatKind) {
  HPEN pen1 = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
  HPEN pen2 = CreatePen(PS_SOLID, 3, RGB(2, 2, 2));
  HBRUSH brush = CreateSolidBrush(RGB(3, 3, 3));
  // The first selection of each kind reveals what the DC held from the start: black pen, white
  // brush and, further down, the system font.
  EXPECT_EQ(SelectObject(dc, pen1), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(dc, pen2), pen1);
  // Stock objects take the place of the created ones, which could not be deleted while still
  // selected.
  EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), pen2);
  EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), brush);
  EXPECT_EQ(SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT)), GetStockObject(SYSTEM_FONT));
  // Pen and brush handles have different types, so the list needs them cast to the common one.
  for (HGDIOBJ h :
       {static_cast<HGDIOBJ>(pen1), static_cast<HGDIOBJ>(pen2), static_cast<HGDIOBJ>(brush)})
    EXPECT_TRUE(DeleteObject(h));
}

TEST_F(Objects, SelectObjectRefusesBadHandlesAndBitmapsOnWindowDCs) {
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  DeleteObject(pen);
  EXPECT_EQ(SelectObject(dc, pen), nullptr);  // deleted
  // A value that no creation call returned must be refused, not followed as a pointer.
  EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(0x1234)), nullptr);
  EXPECT_EQ(SelectObject(nullptr, GetStockObject(WHITE_PEN)), nullptr);
  HDC memory = CreateCompatibleDC(dc);
  EXPECT_EQ(SelectObject(dc, memory), nullptr);  // a DC is not selectable
  EXPECT_TRUE(DeleteDC(memory));
}

TEST_F(Objects, DeletingASelectedObjectFailsUntilItIsDeselected) {
  // Counts are compared with a starting value, so objects that already exist do not matter.
  const int64_t before = ce::live::count("gdi-objects");
  HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
  EXPECT_EQ(ce::live::count("gdi-objects"), before + 1);
  HGDIOBJ old = SelectObject(dc, brush);
  // A failed deletion changes nothing: the count stays and the brush can still fill.
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(ce::live::count("gdi-objects"), before + 1);
  RECT r{0, 0, 4, 4};
  EXPECT_TRUE(FillRect(dc, &r, brush));  // still usable
  // Has to come before the deletion, which succeeds only once no DC holds the brush.
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(brush));  // a second time: the handle is gone
  EXPECT_EQ(ce::live::count("gdi-objects"), before);
}

TEST_F(Objects, StockObjectsAreNeitherCountedNorDeleted) {
  const int64_t before = ce::live::count("gdi-objects");
  for (int i : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH,
                WHITE_PEN, BLACK_PEN, NULL_PEN, SYSTEM_FONT, DEFAULT_GUI_FONT}) {
    HGDIOBJ h = GetStockObject(i);
    ASSERT_NE(h, nullptr) << i;
    EXPECT_EQ(GetStockObject(i), h);
    // Deleting a stock object reports success but has no effect: the same index gives the same
    // handle afterwards.
    EXPECT_TRUE(DeleteObject(h));
    EXPECT_EQ(GetStockObject(i), h);
  }
  // Neither 9 nor -1 names a stock object, so both give null and not some neighbouring entry.
  EXPECT_EQ(GetStockObject(9), nullptr);
  EXPECT_EQ(GetStockObject(-1), nullptr);
  EXPECT_EQ(ce::live::count("gdi-objects"), before);
}

struct StockBrush {
  const char* name;
  int index;
  // Expected screen pixel as 0xRRGGBB. For the null brush it is the colour already there, since
  // that brush paints nothing.
  uint32_t pixel;
};

class StockBrushColour : public Objects, public ::testing::WithParamInterface<StockBrush> {};

TEST_P(StockBrushColour, FillsWithItsColour) {
  RECT r{0, 0, 10, 10};
  // One pixel well inside the rectangle is enough, as only the colour matters here.
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GetParam().index)));
  EXPECT_EQ(at(5, 5), GetParam().pixel);
}

INSTANTIATE_TEST_SUITE_P(Gdi, StockBrushColour,
                         ::testing::Values(StockBrush{"White", WHITE_BRUSH, 0xFFFFFF},
                                           StockBrush{"LightGray", LTGRAY_BRUSH, 0xC0C0C0},
                                           StockBrush{"Gray", GRAY_BRUSH, 0x808080},
                                           StockBrush{"DarkGray", DKGRAY_BRUSH, 0x404040},
                                           StockBrush{"Black", BLACK_BRUSH, 0x000000},
                                           StockBrush{"Null", NULL_BRUSH, 0x102030}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Objects, CreatePenRefusesUnknownStyles) {
  EXPECT_EQ(CreatePen(77, 1, 0), nullptr);
  // A pen that draws nothing is still a created object and has to be deleted.
  HPEN null = CreatePen(PS_NULL, 1, 0);
  EXPECT_NE(null, nullptr);
  DeleteObject(null);
}

// What the utility's drawing operations do, repeated: the counts end where they began,
// on the thread and overall.
TEST_F(Objects, CountsBackAtTheStartAfterDrawing) {
  // Three separate baselines: objects overall, objects of this thread, and DCs, which have a count
  // of their own.
  const int64_t objects = ce::live::count("gdi-objects");
  const int64_t here = ce::live::gdiObjectsOfThisThread();
  const int64_t dcs = ce::live::count("dcs");
  for (int i = 0; i < 20; ++i) {
    // The helper's own pen and brush are part of what is measured: one left behind per round would
    // put the count 20 too high at the end.
    withPenAndBrush(dc, 2, RGB(255, 255, 255), RGB(255, 255, 0), [&] {
      Ellipse(dc, 10, 10, 40, 40);
      Rectangle(dc, 5, 5, 50, 50);
      MoveToEx(dc, 0, 0, nullptr);
      LineTo(dc, 100, 100);
    });
    HDC memory = CreateCompatibleDC(dc);
    // Holds in every round only if the DC of the round before was really given back.
    EXPECT_EQ(ce::live::count("dcs"), dcs + 1);
    DeleteDC(memory);
  }
  EXPECT_EQ(ce::live::count("gdi-objects"), objects);
  EXPECT_EQ(ce::live::gdiObjectsOfThisThread(), here);
  EXPECT_EQ(ce::live::count("dcs"), dcs);
}

TEST_F(Objects, ALeakedPenShowsInTheCounts) {
  // The thread's own count must follow both creation and deletion at once.
  const int64_t here = ce::live::gdiObjectsOfThisThread();
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  EXPECT_EQ(ce::live::gdiObjectsOfThisThread(), here + 1);
  DeleteObject(pen);
  EXPECT_EQ(ce::live::gdiObjectsOfThisThread(), here);
}

TEST_F(Objects, DeviceContextStateSetters) {
  // Each setter returns the value it replaces, so the first call shows the default and the next
  // one proves that the earlier value was stored.
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
  EXPECT_EQ(SetBkColor(dc, RGB(7, 8, 9)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  // An unknown mode returns 0 and leaves the current one in place, which is why the next call
  // still reports TRANSPARENT.
  EXPECT_EQ(SetBkMode(dc, 99), 0);
  EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
  // A null DC gives CLR_INVALID, which no RGB() value equals, so failure cannot be mistaken for a
  // previous colour.
  EXPECT_EQ(SetTextColor(nullptr, 0), CLR_INVALID);
}

}  // namespace
}  // namespace gdi_test
