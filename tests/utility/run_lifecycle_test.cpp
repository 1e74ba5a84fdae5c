// A calibration run and the free-draw window over their whole life: the real timer, a
// second run, windows that cannot be made, and WinMain from start to "Exit".
#include "calibration_test_support.h"
#include "ce/live_counts.h"
#include "ce/screen.h"
#include "ce/windows_host.h"
#include "command_client.h"
#include "free_draw.h"
#include "main_dialog.h"
#include "program.h"
#include "resource.h"
#include "taskbar.h"

namespace {

using RunLifecycleTest = CalibrationRunTest;

// Dispatches this thread's messages until `done` holds or `deviceMs` have passed.
template <typename Done>
bool PumpUntil(Done done, DWORD deviceMs) {
  const DWORD start = GetTickCount();
  MSG msg;
  while (!done() && GetTickCount() - start < deviceMs) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&msg);
    } else {
      Sleep(1);
    }
  }
  return done();
}

// 200 blinks of 10 ticks of 20 ms: the run gives up after 40 s of device time.
TEST_F(RunLifecycleTest, TheRealTimerEndsAnUntouchedRunByTimeOut) {
  StartRun();
  size_t before = fake->calls.size();
  const DWORD start = GetTickCount();
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 60000));
  EXPECT_GE(GetTickCount() - start, 40000u);
  EXPECT_EQ(CommandsSince(before), std::vector<std::string>{"R"});
  EXPECT_EQ(CalibrationState.pointCount, 0);
  EXPECT_EQ(CalibrationState.active, 0);
}

TEST_F(RunLifecycleTest, CompletionStopsTheTimerAndLeavesTheNineAverages) {
  StartRun();
  int64_t timers = ce::live::count("timers");
  for (int k = 0; k < 9; ++k) QueueTouch(31, ReadingsOf(k).x, ReadingsOf(k).y, true);
  MSG msg;
  int ticks = 0;
  while (ticks < 400 &&
         !PeekMessageW(&msg, window, WM_CALIBRATION_DONE, WM_CALIBRATION_DONE, PM_NOREMOVE)) {
    Ticks(1);
    ++ticks;
  }
  // 16 reads per target: 31 contact packets and the lift, two packets per read.
  EXPECT_EQ(ticks, 9 * 16);
  EXPECT_EQ(ce::live::count("timers"), timers - 1);
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(CalibrationState.points[k].x, ReadingsOf(k).x) << k;
    EXPECT_EQ(CalibrationState.points[k].y, ReadingsOf(k).y) << k;
  }
  EXPECT_EQ(CalibrationState.points[9].x, 0);
  EXPECT_EQ(CalibrationState.points[9].y, 0);
  EXPECT_EQ(CalibrationState.currentPoint, 9);
}

TEST_F(RunLifecycleTest, ASecondRunStartsAfresh) {
  StartRun();
  QueueTouch(31, 1000, 1000, true);
  Ticks(16);
  EXPECT_EQ(CalibrationState.currentPoint, 1);
  SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
  StartCalibration();
  window = FindWindowW(u"Calibration", nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(CalibrationState.currentPoint, 0);
  EXPECT_EQ(CalibrationState.sampleCount, 0);
  Ticks(10);
  EXPECT_EQ(Pixel(TargetPixel(0).x + 7, TargetPixel(0).y + 7), 0x00FF00u);
}

// A window procedure that refuses to be created, registered under a name of the utility.
LRESULT CALLBACK RefusingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) return -1;
  return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterRefusingClass(HINSTANCE instance, LPCWSTR name) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = RefusingProc;
  wc.hInstance = instance;
  wc.lpszClassName = name;
  ASSERT_NE(RegisterClassW(&wc), 0);
}

using WindowFailureTest = ShellTest;

// Nothing would end such a run: raw mode is left at once and the taskbar stays.
TEST_F(WindowFailureTest, NoCalibrationWindowLeavesRawModeAndTheTaskbar) {
  FakeUtpController& fake = PlugFakeController();
  RegisterRefusingClass(ProgramInstance, u"Calibration");
  StartCalibration();
  EXPECT_EQ(FindWindowW(u"Calibration", nullptr), nullptr);
  EXPECT_EQ(fake.commands(), (std::vector<std::string>{"PD", "CR", "R"}));
  EXPECT_EQ(CalibrationState.active, 0);
  EXPECT_TRUE(TaskbarInPlace());
}

TEST_F(WindowFailureTest, NoFreeDrawWindowLeavesTheTaskbar) {
  RegisterRefusingClass(ProgramInstance, u"FreeDraw");
  EXPECT_FALSE(CreateFreeDrawWindow(ProgramInstance));
  OpenFreeDraw();
  EXPECT_EQ(FindWindowW(u"FreeDraw", nullptr), nullptr);
  EXPECT_TRUE(TaskbarInPlace());
}

using WinMainTest = UtilityTest;

// From the start to the "Exit" button, clicked on the screen by a second thread.
TEST_F(WinMainTest, ExitButtonEndsTheProgramWithZero) {
  PlugFakeController();
  CloseHandle(DeviceHandle);
  DeviceHandle = INVALID_HANDLE_VALUE;
  int64_t handles = ce::live::count("device-handles");
  DeviceThread user([] {
    for (int i = 0; i < 500; ++i) {
      std::optional<POINT> exit = ce::windows::buttonCenter(u"Exit");
      if (exit) {
        DWORD x = static_cast<DWORD>(((2 * exit->x + 1) * 65536) / (2 * ce::screen::width()));
        DWORD y = static_cast<DWORD>(((2 * exit->y + 1) * 65536) / (2 * ce::screen::height()));
        mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN, x, y, 0, 0);
        mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTUP, x, y, 0, 0);
        return;
      }
      Sleep(10);
    }
  });
  EXPECT_EQ(WinMain(NorvikInstance(), nullptr, nullptr, SW_SHOW), 0);
  user.join();
  EXPECT_EQ(FindWindowW(nullptr, u"Norvik"), nullptr);
  // The device was opened by WinMain and given back when it ended.
  EXPECT_EQ(DeviceHandle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ce::live::count("device-handles"), handles);
}

}  // namespace
