// Painting: window DCs clipped to what is visible, erasing with the class brush, and
// repainting what a closed, hidden or moved window uncovers.
#include <ce/image.h>
#include <ce/live_counts.h>
#include <ce/screen.h>

#include "gwes_fixture.h"
#include "test_program_ids.h"

namespace {

// Colours as ce::screen::pixel reports them, with red in the high byte (0xRRGGBB). A COLORREF from
// RGB() holds red in the low byte, so these constants must not be passed to CreateSolidBrush.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kGrey = 0x808080;

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The window classes differ only in their background brush, so the colour of a screen pixel tells
// which window painted it last. Red belongs to no class here and marks what a test drew itself
// through fillRed.
class PaintTest : public GwesTest {
 protected:
  void SetUp() override {
    GwesTest::SetUp();
    // Function statics, so the brushes are created by the first SetUp in the process and reused by
    // later ones. The classes refer to them, which is why no test deletes them.
    static HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    static HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    registerClass(u"GwesGreen", PlainProc, green);
    registerClass(u"GwesBlue", PlainProc, blue);
    registerClass(u"GwesGrey", PlainProc, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  }
  static HWND make(const char16_t* cls, RECT r, DWORD style = WS_POPUP | WS_VISIBLE,
                   HWND parent = nullptr) {
    return CreateWindowExW(0, cls, u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           parent, nullptr, nullptr, nullptr);
  }
  // Draws outside WM_PAINT. The rectangle is larger than the windows it is used on, so the
  // clipping of the DC alone decides which pixels turn red. The brush is never selected into the
  // DC and can be deleted before the DC is released.
  static void fillRed(HWND hwnd) {
    HDC dc = GetDC(hwnd);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, red);
    DeleteObject(red);
    ReleaseDC(hwnd, dc);
  }
  static uint32_t at(int x, int y) { return ce::screen::pixel(x, y); }
};

TEST_F(PaintTest, BeginPaintErasesWithTheClassBrush) {
  HWND w = make(u"GwesGrey", RECT{10, 10, 110, 110});
  pumpPending();
  EXPECT_EQ(at(10, 10), kGrey);
  EXPECT_EQ(at(109, 109), kGrey);
  // Right and bottom edges are exclusive: the window covers 10 to 109, so 110 is the first pixel
  // outside it.
  EXPECT_NE(at(110, 110), kGrey);
  DestroyWindow(w);
}

TEST_F(PaintTest, GetDCDrawsOnlyWhatIsVisible) {
  HWND below = make(u"GwesGreen", RECT{0, 0, 100, 100});
  HWND above = make(u"GwesBlue", RECT{50, 0, 150, 100});
  pumpPending();
  fillRed(below);
  // The windows share x 50 to 99. The pixel at 25 belongs to the lower window alone, 75 lies in
  // the overlap and tests the clipping, and 120 is outside the lower window altogether.
  EXPECT_EQ(at(25, 50), kRed);
  EXPECT_EQ(at(75, 50), kBlue) << "the window above is not drawn over";
  EXPECT_EQ(at(120, 50), kBlue);
  DestroyWindow(above);
  DestroyWindow(below);
}

TEST_F(PaintTest, ChildrenAndClipSiblingsClip) {
  HWND parent = make(u"GwesGreen", RECT{0, 0, 200, 100});
  HWND plain = make(u"GwesBlue", RECT{10, 10, 60, 60}, WS_CHILD | WS_VISIBLE, parent);
  HWND clipped =
      make(u"GwesBlue", RECT{40, 10, 90, 60}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, parent);
  pumpPending();
  fillRed(parent);
  EXPECT_EQ(at(5, 5), kRed);
  EXPECT_EQ(at(20, 20), kBlue) << "a parent does not draw over its children";
  // The two children overlap at x 40 to 59. The first one created is on top, so it keeps x 50
  // while x 70, which only the second covers, turns red.
  fillRed(clipped);
  EXPECT_EQ(at(50, 20), kBlue) << "the sibling above clips a WS_CLIPSIBLINGS window";
  EXPECT_EQ(at(70, 20), kRed);
  fillRed(plain);
  EXPECT_EQ(at(20, 20), kRed);
  DestroyWindow(parent);
}

TEST_F(PaintTest, WhatAWindowUncoversIsRepainted) {
  HWND below = make(u"GwesGreen", RECT{0, 0, 200, 100});
  HWND above = make(u"GwesBlue", RECT{50, 0, 150, 100});
  pumpPending();
  ASSERT_EQ(at(100, 50), kBlue);
  ShowWindow(above, SW_HIDE);
  pumpPending();
  EXPECT_EQ(at(100, 50), kGreen) << "hidden";
  // Covers the same pixels again, so that the destroy case starts from the state the hide case
  // started from.
  ShowWindow(above, SW_SHOWNA);
  pumpPending();
  ASSERT_EQ(at(100, 50), kBlue);
  DestroyWindow(above);
  pumpPending();
  EXPECT_EQ(at(100, 50), kGreen) << "destroyed";
  DestroyWindow(below);
}

// A window another thread shows while one paints is not drawn over by that paint, as it is
// not by a GetDC drawing that was begun before it came.
TEST_F(PaintTest, AWindowShownDuringAPaintIsNotDrawnOver) {
  HWND below = make(u"GwesGreen", RECT{0, 0, 200, 100});
  HWND above = make(u"GwesBlue", RECT{50, 0, 150, 100}, WS_POPUP);
  pumpPending();
  InvalidateRect(below, nullptr, FALSE);
  PAINTSTRUCT ps;
  HDC painting = BeginPaint(below, &ps);
  HDC drawing = GetDC(below);
  ShowWindow(above, SW_SHOWNA);
  UpdateWindow(above);
  ASSERT_EQ(at(100, 50), kBlue);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 200, 100};
  FillRect(painting, &all, red);
  EXPECT_EQ(at(100, 50), kBlue) << "the paint";
  EXPECT_EQ(at(25, 50), kRed);
  InvalidateRect(above, nullptr, TRUE);
  UpdateWindow(above);
  FillRect(drawing, &all, red);
  EXPECT_EQ(at(100, 50), kBlue) << "the GetDC drawing";
  DeleteObject(red);
  ReleaseDC(below, drawing);
  EndPaint(below, &ps);
  DestroyWindow(above);
  DestroyWindow(below);
}

// Moving without repainting leaves the moved window's own pixels alone; what it
// uncovers is still repainted by the windows beneath.
TEST_F(PaintTest, MoveWithoutRepaintStillRepaintsWhatIsUncovered) {
  HWND full = make(u"GwesGreen", RECT{0, 0, 640, 480});
  HWND bar = make(u"GwesBlue", RECT{0, 454, 640, 480});
  // The two SWP_NO flags for move and size make the four zeros ignored; only the place in the Z
  // order changes.
  SetWindowPos(bar, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  pumpPending();
  ASSERT_EQ(at(10, 460), kBlue);
  // An empty rectangle uncovers all 26 rows of the bar. FALSE concerns the bar's own repaint, so
  // the window beneath must still turn them green.
  MoveWindow(bar, 0, 0, 0, 0, FALSE);
  pumpPending();
  EXPECT_EQ(at(10, 460), kGreen);
  // The bar lies over the pixel again, but nothing has asked it to paint, so the green drawn by
  // the window beneath stays.
  MoveWindow(bar, 0, 454, 640, 26, FALSE);
  pumpPending();
  EXPECT_EQ(at(10, 460), kGreen) << "not repainted: the bar paints itself when it wants";
  // No messages are pumped between the three moves. The painting done afterwards has to fit the
  // last rectangle, although the bar was empty in between.
  MoveWindow(bar, 0, 454, 640, 26, TRUE);
  MoveWindow(bar, 0, 0, 0, 0, TRUE);
  MoveWindow(bar, 0, 454, 640, 26, TRUE);
  pumpPending();
  EXPECT_EQ(at(10, 460), kBlue);
  DestroyWindow(bar);
  DestroyWindow(full);
}

TEST_F(PaintTest, PictureStaticsShowTheImageTheyAreGiven) {
  HMODULE module = ce::image::loadHostModule(GWES_TEST_PROGRAM, u"\\GwesTest.exe");
  HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(IDB_PICTURE));
  ASSERT_NE(bitmap, nullptr);
  HWND parent = make(u"GwesGreen", RECT{0, 0, 200, 100});
  HWND picture = make(u"STATIC", RECT{20, 30, 36, 42}, WS_CHILD | WS_VISIBLE | SS_BITMAP, parent);
  // STM_SETIMAGE returns the image held before: none on this first call, and the bitmap itself
  // when it is taken back with a null image below.
  EXPECT_EQ(SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
  pumpPending();
  EXPECT_EQ(at(22, 32), kRed) << "the left half";
  EXPECT_EQ(at(33, 32), kBlue) << "the right half";
  EXPECT_EQ(at(22, 41), 0xFFFF00u) << "the bottom row";
  EXPECT_EQ(SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, 0),
            reinterpret_cast<LRESULT>(bitmap));
  DestroyWindow(parent);
  EXPECT_TRUE(DeleteObject(bitmap)) << "an image given to the control stays the caller's";
}

TEST_F(PaintTest, PaintingLeavesNoObjectsOrContextsBehind) {
  // Messages left from the set-up are handled first, so that their painting cannot shift the
  // counts taken next.
  pumpPending();
  int64_t objects = ce::live::count("gdi-objects");
  int64_t threadObjects = ce::live::gdiObjectsOfThisThread();
  int64_t dcs = ce::live::count("dcs");
  HWND w =
      CreateWindowExW(0, u"GwesGrey", u"Painted", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                      20, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
  CreateWindowExW(0, u"BUTTON", u"Push", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 10, 10, 80, 24,
                  w, nullptr, nullptr, nullptr);
  HWND box = CreateWindowExW(0, u"BUTTON", u"Box", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10, 40,
                             80, 16, w, nullptr, nullptr, nullptr);
  CreateWindowExW(0, u"STATIC", u"Some text", WS_CHILD | WS_VISIBLE | SS_CENTER, 10, 60, 120, 16, w,
                  nullptr, nullptr, nullptr);
  SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  pumpPending();
  EXPECT_EQ(at(25, 30), 0x000080u) << "the active caption";
  // Compared while the window still exists: objects made for painting must be gone when the
  // painting ends. The totals are compared only after the window is destroyed, since a living
  // window may hold objects of its own.
  EXPECT_EQ(ce::live::gdiObjectsOfThisThread(), threadObjects);
  DestroyWindow(w);
  pumpPending();
  EXPECT_EQ(ce::live::count("gdi-objects"), objects);
  EXPECT_EQ(ce::live::count("dcs"), dcs);
}

}  // namespace
