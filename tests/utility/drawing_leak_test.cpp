// Every drawing operation deletes the pens and brushes it made and gives its DC back.
#include <functional>

#include "calibration_drawing.h"
#include "calibration_test_support.h"
#include "ce/live_counts.h"
#include "free_draw.h"
#include "program.h"
#include "resource.h"

namespace {

struct DrawCase {
  const char* name;
  std::function<void(HDC)> draw;
};

void PrintTo(const DrawCase& c, std::ostream* os) {
  *os << c.name;
}

// Each row covers the branches of one drawing function: both phases for all nine targets, and the
// progress bar empty, at half width and at full width. A new drawing function needs a row here to
// be checked for leaks.
const DrawCase kDrawings[] = {
    {"CalibrationGrid", [](HDC dc) { DrawCalibrationGrid(dc); }},
    {"TargetPhaseZero",
     [](HDC dc) {
       for (int i = 0; i < 9; ++i) DrawTarget(dc, i, 0);
     }},
    {"TargetPhaseOne",
     [](HDC dc) {
       for (int i = 0; i < 9; ++i) DrawTarget(dc, i, 1);
     }},
    {"TargetDone",
     [](HDC dc) {
       for (int i = 0; i < 9; ++i) DrawTargetDone(dc, i);
     }},
    {"Progress",
     [](HDC dc) {
       DrawProgress(dc, 0);
       DrawProgress(dc, 100);
       DrawProgress(dc, 200);
     }},
    {"ClearProgress", [](HDC dc) { ClearProgress(dc); }},
    {"TestGrid", [](HDC dc) { DrawTestGrid(dc); }},
};

class DrawingLeakTest : public UtilityTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawingLeakTest, LeavesNoGdiObject) {
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  // The count is taken after GetDC and compared before ReleaseDC, so the test's own DC is on both
  // sides and cancels out.
  int64_t before = ce::live::gdiObjectsOfThisThread();
  GetParam().draw(dc);
  EXPECT_EQ(ce::live::gdiObjectsOfThisThread(), before);
  ReleaseDC(nullptr, dc);
}

INSTANTIATE_TEST_SUITE_P(Utility, DrawingLeakTest, ::testing::ValuesIn(kDrawings),
                         [](const auto& info) { return std::string(info.param.name); });

using WindowDrawingLeakTest = CalibrationRunTest;

TEST_F(WindowDrawingLeakTest, CalibrationPaintAndTicksLeaveNothing) {
  StartRun();
  QueueTouch(31, 1000, 1000, true);
  // Both counts start after StartRun, so what the window keeps for its lifetime is not taken for a
  // leak.
  int64_t objects = ce::live::gdiObjectsOfThisThread();
  int64_t dcs = ce::live::count("dcs");
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  // 31 contacts and the lift are 32 packets, read in 16 ticks. The 24 ticks left bring further
  // blink steps, so blinking, finishing a target and the lift are all drawn before the counts are
  // compared.
  Ticks(40);
  EXPECT_EQ(ce::live::gdiObjectsOfThisThread(), objects);
  EXPECT_EQ(ce::live::count("dcs"), dcs);
}

TEST_F(WindowDrawingLeakTest, FreeDrawPaintAndStrokesLeaveNothing) {
  ProgramInstance = NorvikInstance();
  ASSERT_TRUE(CreateFreeDrawWindow(ProgramInstance));
  HWND w = FreeDrawState.window;
  int64_t objects = ce::live::gdiObjectsOfThisThread();
  int64_t dcs = ce::live::count("dcs");
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  // Press, move and release at three different points take the start mark, the line and the end
  // mark through their drawing code.
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 60));
  SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(70, 80));
  EXPECT_EQ(ce::live::gdiObjectsOfThisThread(), objects);
  EXPECT_EQ(ce::live::count("dcs"), dcs);
}

}  // namespace
