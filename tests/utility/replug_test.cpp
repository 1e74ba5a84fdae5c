// A controller unplugged while Norvik runs, and plugged in again: the run that was going on
// can finish no target and ends by its time-out (or Esc), and the next action reaches the
// controller plugged in again, without a restart of the program.
#include "calibration_test_support.h"
#include "ce/live_counts.h"
#include "command_client.h"
#include "fake_utp_setup.h"
#include "main_dialog.h"
#include "program.h"
#include "resource.h"

namespace {

class ReplugTest : public CalibrationRunTest {
 protected:
  // The fake's calls from now on, and whether the Calibration window is up.
  size_t CallsNow() const { return fake->calls.size(); }
  bool CalibrationUp() const { return FindWindowW(u"Calibration", nullptr) != nullptr; }
};

TEST_F(ReplugTest, AnUnplugDuringTheRunLeavesTheTargetToTheTimeOut) {
  StartRun();
  QueueTouch(20, 1000, 1000, false);
  Ticks(5);
  UnplugFakeUtp();
  const size_t before = CallsNow();
  QueueTouch(11, 1000, 1000, true);  // what the controller would have sent: never read
  Ticks(2000);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(CalibrationState.currentPoint, 0);
  Ticks(10);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(CalibrationState.active, 0);
  EXPECT_EQ(CallsNow(), before) << "nothing reaches a driver that has gone";
}

struct AfterUnplug {
  const char* name;
  bool pluggedAgain;
  std::vector<std::string> commands;  // reaching the controller
  bool calibrationOpens;
  std::u16string message;
};

void PrintTo(const AfterUnplug& c, std::ostream* os) {
  *os << c.name;
}

class ReplugThenCalibrate : public ReplugTest, public ::testing::WithParamInterface<AfterUnplug> {};

// "9 points Linearization" after an unplug: still unplugged, the message of an
// unacknowledged "CR"; plugged in again, the calibration of the new controller.
TEST_P(ReplugThenCalibrate, ReachesTheControllerPluggedInAgain) {
  const AfterUnplug& c = GetParam();
  StartRun();
  UnplugFakeUtp();
  Ticks(2010);  // the time-out
  ASSERT_FALSE(IsWindow(window));
  if (c.pluggedAgain) {
    ASSERT_TRUE(ReplugFakeUtp());
  }
  const size_t before = CallsNow();
  MessageBoxWatcher watcher(u"Calibration");
  StartCalibration();
  EXPECT_EQ(watcher.text(), c.message);
  EXPECT_EQ(CommandsSince(before), c.commands);
  EXPECT_EQ(CalibrationUp(), c.calibrationOpens);
  if (CalibrationUp()) SendMessageW(CalibrationState.window, WM_KEYDOWN, VK_ESCAPE, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Utility, ReplugThenCalibrate,
    ::testing::Values(AfterUnplug{"StillUnplugged", false, {}, false, u"Error to enter CR mode."},
                      AfterUnplug{"PluggedInAgain", true, {"PD", "CR"}, true, u""}),
    [](const auto& info) { return std::string(info.param.name); });

// The check box's exchanges reach the controller plugged in again too.
TEST_F(ReplugTest, TheRightClickToggleReachesTheControllerPluggedInAgain) {
  fake = &PlugFakeController();
  ProgramInstance = NorvikInstance();
  ASSERT_TRUE(CreateMainDialog(ProgramInstance, SW_SHOW));
  HWND dialog = FindWindowW(nullptr, u"Norvik");
  UnplugFakeUtp();
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_RIGHT_CLICK, BN_CLICKED), 0);  // fails: gone
  ASSERT_TRUE(ReplugFakeUtp());
  const size_t before = CallsNow();
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_RIGHT_CLICK, BN_CLICKED), 0);
  EXPECT_EQ(CommandsSince(before), (std::vector<std::string>{"SP", "GP"}));
}

// While the driver is there its handle is kept: no second open, nothing more held.
TEST_F(ReplugTest, AHandleWhoseDriverIsThereIsKept) {
  StartRun();
  SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
  const HANDLE opened = DeviceHandle;
  const int64_t handles = ce::live::count("device-handles");
  StartCalibration();
  EXPECT_EQ(DeviceHandle, opened);
  EXPECT_EQ(ce::live::count("device-handles"), handles);
  EXPECT_TRUE(CalibrationUp());
  SendMessageW(CalibrationState.window, WM_KEYDOWN, VK_ESCAPE, 0);
}

}  // namespace
