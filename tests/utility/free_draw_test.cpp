// The FreeDraw window: its grid, its Quit button and the strokes drawn on it.
#include "free_draw.h"
#include "program.h"
#include "resource.h"
#include "utility_test_support.h"

namespace {

// The same 0xRRGGBB order as in the calibration tests, but the green of the end mark is the darker
// 0x008000.
constexpr uint32_t kGray = 0x808080;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kGreen = 0x008000;

class FreeDrawTest : public UtilityTest {
 protected:
  void SetUp() override {
    UtilityTest::SetUp();
    ProgramInstance = NorvikInstance();
    ASSERT_TRUE(CreateFreeDrawWindow(ProgramInstance));
    window = FreeDrawState.window;
    ASSERT_NE(window, nullptr);
  }
  void Send(UINT message, WPARAM keys, int x, int y) {
    SendMessageW(window, message, keys, MAKELPARAM(x, y));
  }
  HWND window = nullptr;
};

// The 2-pixel pen covers the asked column or row and the one before it, no more: a line
// one pixel off shows on one side or the other.
TEST_F(FreeDrawTest, GridLinesAt640By480) {
  for (int x : {31, 175, 320, 463, 607}) {
    EXPECT_EQ(Pixel(x - 2, 60), kGray) << x;
    EXPECT_EQ(Pixel(x - 1, 60), kWhite) << x;
    EXPECT_EQ(Pixel(x, 60), kWhite) << x;
    EXPECT_EQ(Pixel(x + 1, 60), kGray) << x;
  }
  for (int y : {23, 131, 240, 347, 455}) {
    EXPECT_EQ(Pixel(60, y - 2), kGray) << y;
    EXPECT_EQ(Pixel(60, y - 1), kWhite) << y;
    EXPECT_EQ(Pixel(60, y), kWhite) << y;
    EXPECT_EQ(Pixel(60, y + 1), kGray) << y;
  }
  for (int x : {27, 100, 250, 390, 540, 635}) EXPECT_EQ(Pixel(x, 60), kGray) << x;
  for (int y : {19, 80, 190, 300, 400, 470}) EXPECT_EQ(Pixel(60, y), kGray) << y;
}

TEST_F(FreeDrawTest, QuitButtonIn80By30At510And390) {
  ASSERT_NE(FreeDrawState.quitButton, nullptr);
  RECT r;
  ASSERT_TRUE(GetWindowRect(FreeDrawState.quitButton, &r));
  EXPECT_EQ(r.left, 510);
  EXPECT_EQ(r.top, 390);
  EXPECT_EQ(r.right, 590);
  EXPECT_EQ(r.bottom, 420);
  EXPECT_EQ(GetDlgCtrlID(FreeDrawState.quitButton), IDC_FREE_DRAW_QUIT);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(FreeDrawState.quitButton, GWL_STYLE)), 0x54000000u);
}

TEST_F(FreeDrawTest, WindowIsFullScreen) {
  RECT r;
  ASSERT_TRUE(GetWindowRect(window, &r));
  EXPECT_EQ(r.right - r.left, 640);
  EXPECT_EQ(r.bottom - r.top, 480);
  EXPECT_NE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

TEST_F(FreeDrawTest, TapLeavesOnlyTheYellowMark) {
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
  Send(WM_LBUTTONUP, 0, 100, 100);
  // The mark is two pixels square and reaches up and left of the point: a tap at 100 colours 99
  // and 100. With no move in between, the release adds no green mark over it.
  for (int x : {99, 100}) {
    for (int y : {99, 100}) EXPECT_EQ(Pixel(x, y), kYellow) << x << "," << y;
  }
  EXPECT_EQ(Pixel(101, 100), kGray);
  EXPECT_EQ(Pixel(100, 101), kGray);
  EXPECT_EQ(Pixel(98, 98), kGray);
}

// Every release clears the moved flag: a tap after a stroke is a tap again.
TEST_F(FreeDrawTest, TapAfterAStrokeLeavesOnlyItsYellowMark) {
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 150, 100);
  Send(WM_LBUTTONUP, 0, 150, 100);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 300, 300);
  Send(WM_LBUTTONUP, 0, 300, 300);
  EXPECT_EQ(Pixel(300, 300), kYellow);
  EXPECT_EQ(Pixel(299, 299), kYellow);
  EXPECT_EQ(FreeDrawState.moved, 0);
}

TEST_F(FreeDrawTest, StrokeThroughEveryPointWithStartAndEndMarks) {
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 150, 100);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 150, 150);
  // The release lies 50 pixels past the last move, so it has to draw the closing segment as well
  // as the mark; the red at x 175 checks that.
  Send(WM_LBUTTONUP, 0, 200, 150);
  EXPECT_EQ(Pixel(99, 99), kYellow);
  EXPECT_EQ(Pixel(125, 100), kRed);
  EXPECT_EQ(Pixel(150, 125), kRed);
  EXPECT_EQ(Pixel(175, 150), kRed);
  for (int x : {199, 200}) {
    for (int y : {149, 150}) EXPECT_EQ(Pixel(x, y), kGreen) << x << "," << y;
  }
  // One pixel below the line is still grey, so the stroke does not thicken downwards.
  EXPECT_EQ(Pixel(125, 101), kGray);
}

TEST_F(FreeDrawTest, PressWithMoreThanTheLeftButtonDrawsNothing) {
  for (WPARAM keys : {MK_LBUTTON | MK_SHIFT, MK_LBUTTON | MK_CONTROL, MK_LBUTTON | MK_RBUTTON}) {
    Send(WM_LBUTTONDOWN, keys, 100, 100);
    EXPECT_EQ(FreeDrawState.penDown, 0) << keys;
    Send(WM_MOUSEMOVE, keys, 150, 100);
    Send(WM_LBUTTONUP, 0, 150, 100);
    EXPECT_EQ(Pixel(100, 100), kGray) << keys;
    EXPECT_EQ(Pixel(125, 100), kGray) << keys;
  }
}

TEST_F(FreeDrawTest, MovesWithoutAPressDrawNothing) {
  Send(WM_MOUSEMOVE, 0, 100, 100);
  Send(WM_MOUSEMOVE, 0, 150, 100);
  // A release with no press before it must not leave an end mark either, which the check at x 150
  // covers.
  Send(WM_LBUTTONUP, 0, 150, 100);
  EXPECT_EQ(Pixel(125, 100), kGray);
  EXPECT_EQ(Pixel(150, 100), kGray);
}

TEST_F(FreeDrawTest, ARepaintShowsTheEmptyGridAgain) {
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 150, 100);
  Send(WM_LBUTTONUP, 0, 150, 100);
  ASSERT_EQ(Pixel(99, 99), kYellow);
  ASSERT_EQ(Pixel(125, 100), kRed);
  ASSERT_EQ(Pixel(150, 100), kGreen);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  EXPECT_EQ(Pixel(99, 99), kGray);
  EXPECT_EQ(Pixel(125, 100), kGray);
  EXPECT_EQ(Pixel(150, 100), kGray);
}

TEST_F(FreeDrawTest, QuitClosesAndASecondOpeningWorks) {
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_FREE_DRAW_QUIT, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(FindWindowW(u"FreeDraw", nullptr), nullptr);
  // The class exists already: registering fails and the window is made all the same.
  EXPECT_EQ(RegisterFreeDrawClass(ProgramInstance), 0);
  // Opening again must not depend on the class registration succeeding, because the class outlives
  // the window that Quit destroyed.
  ASSERT_TRUE(CreateFreeDrawWindow(ProgramInstance));
  EXPECT_TRUE(IsWindow(FreeDrawState.window));
}

}  // namespace
