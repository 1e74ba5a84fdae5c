// The Calibration window: blinking, packets across reads, the three ends of a run and the
// decision stage with its table, buttons and commands.
#include <set>

#include "calibration_test_support.h"
#include "ce/windows_host.h"
#include "command_client.h"
#include "linearization_table.h"
#include "resource.h"
#include "taskbar.h"

namespace {

constexpr uint32_t kBackground = 0x005700;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kBar = 0xE10000;
constexpr uint32_t kGrey = 0x808080;

// Inside the outer ring, away from the cross, and inside the centre disc.
uint32_t OuterDisc(int target) {
  // Seven pixels each way is about 9.9 from the centre, short of the outline that the tests look
  // for at ten each way, about 14.1 out. A changed radius in the drawing means checking both
  // offsets again.
  return Pixel(TargetPixel(target).x + 7, TargetPixel(target).y + 7);
}
uint32_t InnerDisc(int target) {
  return Pixel(TargetPixel(target).x + 2, TargetPixel(target).y + 2);
}

// Whether the Calibration window was there when "R" went out, among the calls from `from`.
bool WindowUpAtR(const FakeUtpController& fake, size_t from) {
  for (size_t i = from; i < fake.calls.size(); ++i)
    if (fake.calls[i].code == UTP_CODE_SEND_COMMAND && CommandLetters(fake.calls[i].input) == "R")
      return fake.calls[i].calibrationWindow;
  ADD_FAILURE() << "no R sent";
  return false;
}

using CalibrationWindowTest = CalibrationRunTest;

TEST_F(CalibrationWindowTest, StartSendsPdThenCrAndOpensTheWindow) {
  StartRun();
  EXPECT_EQ(fake->commands(), (std::vector<std::string>{"PD", "CR"}));
  EXPECT_EQ(CalibrationState.active, 1);
  EXPECT_EQ(CalibrationState.pointCount, 9);
  EXPECT_EQ(CalibrationState.currentPoint, 0);
  EXPECT_EQ(CalibrationState.timerId, 576u);
  EXPECT_EQ(GetForegroundWindow(), window);
  RECT r;
  ASSERT_TRUE(GetWindowRect(window, &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480);
}

// The grid as the window paints it: a 2-pixel pen covers the asked row or column and the
// one before it.
TEST_F(CalibrationWindowTest, GridLinesAt640By480) {
  StartRun();
  for (int x : {31, 320, 608}) {
    EXPECT_EQ(Pixel(x - 2, 100), kBackground) << x;
    EXPECT_EQ(Pixel(x - 1, 100), kWhite) << x;
    EXPECT_EQ(Pixel(x, 100), kWhite) << x;
    EXPECT_EQ(Pixel(x + 1, 100), kBackground) << x;
  }
  for (int y : {23, 240, 456}) {
    EXPECT_EQ(Pixel(200, y - 2), kBackground) << y;
    EXPECT_EQ(Pixel(200, y - 1), kWhite) << y;
    EXPECT_EQ(Pixel(200, y), kWhite) << y;
    EXPECT_EQ(Pixel(200, y + 1), kBackground) << y;
  }
}

// The cross reaches 18 pixels from the centre, where no grid line hides it: up from the
// top centre target, right of the middle right one.
TEST_F(CalibrationWindowTest, TargetCrossIsEighteenPixelsLong) {
  StartRun();
  CalibrationState.currentPoint = 7;
  Ticks(10);
  POINT top = TargetPixel(7);
  EXPECT_EQ(Pixel(top.x, top.y - 18), kWhite);
  EXPECT_EQ(Pixel(top.x, top.y - 19), kBackground);
  EXPECT_EQ(Pixel(top.x - 1, top.y - 18), kBackground);
  CalibrationState.currentPoint = 3;
  Ticks(10);
  POINT right = TargetPixel(3);
  EXPECT_EQ(Pixel(right.x + 17, right.y), kWhite);
  EXPECT_EQ(Pixel(right.x + 18, right.y), kBackground);
  EXPECT_EQ(Pixel(right.x + 17, right.y + 1), kBackground);
}

// A blink step comes every ten ticks and alternates the phase. Step 1 at tick 10 is phase one,
// step 2 at tick 20 swaps the two colours and step 3 at tick 30 is phase one again.
TEST_F(CalibrationWindowTest, FirstTargetAppearsAtTheTenthTickInPhaseOne) {
  StartRun();
  Ticks(9);
  EXPECT_EQ(OuterDisc(0), kBackground);
  Ticks(1);
  EXPECT_EQ(OuterDisc(0), kGreen);
  EXPECT_EQ(InnerDisc(0), kRed);
  Ticks(10);
  EXPECT_EQ(OuterDisc(0), kRed);
  EXPECT_EQ(InnerDisc(0), kGreen);
  Ticks(10);
  EXPECT_EQ(OuterDisc(0), kGreen);
  // Only the current target blinks.
  EXPECT_EQ(OuterDisc(1), kBackground);
}

// Every target, drawn where its 1/2048 position puts it: the outline pins the centre to
// the pixel.
class TargetOutlineTest : public CalibrationRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(TargetOutlineTest, OutlinesAreBlackInPhaseOneAndWhiteInPhaseZero) {
  StartRun();
  const int target = GetParam();
  POINT p = TargetPixel(target);
  CalibrationState.currentPoint = static_cast<BYTE>(target);
  Ticks(10);
  // On the outline of the outer disc, at 45 degrees; just outside it the background.
  EXPECT_EQ(Pixel(p.x + 10, p.y + 10), 0x000000u);
  EXPECT_EQ(Pixel(p.x + 11, p.y + 11), kBackground);
  // The ellipse's box leaves out its right and bottom edge: one pixel more up and left.
  EXPECT_EQ(Pixel(p.x - 11, p.y - 11), 0x000000u);
  EXPECT_EQ(Pixel(p.x - 12, p.y - 12), kBackground);
  // The inner disc's outline, radius 5, in the same pen.
  EXPECT_EQ(Pixel(p.x + 3, p.y + 3), 0x000000u);
  EXPECT_EQ(Pixel(p.x + 4, p.y + 4), kGreen);
  EXPECT_EQ(Pixel(p.x - 4, p.y - 4), 0x000000u);
  EXPECT_EQ(Pixel(p.x - 5, p.y - 5), kGreen);
  Ticks(10);
  EXPECT_EQ(Pixel(p.x + 10, p.y + 10), 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Utility, TargetOutlineTest, ::testing::Range(0, 9));

// From its 30th contact packet on, one before it is finished, the target is no longer
// redrawn at blink steps.
TEST_F(CalibrationWindowTest, TheThirtiethPacketStopsTheBlinking) {
  StartRun();
  QueueTouch(30, 1000, 1000, false);
  Ticks(10);
  ASSERT_EQ(OuterDisc(0), kGreen);
  Ticks(10);
  ASSERT_EQ(CalibrationState.sampleCount, 30);
  EXPECT_EQ(OuterDisc(0), kGreen);
  EXPECT_EQ(InnerDisc(0), kRed);
}

TEST_F(CalibrationWindowTest, AFinishedTargetStaysYellow) {
  StartRun();
  QueueTouch(31, 1000, 1000, false);
  Ticks(16);
  EXPECT_EQ(CalibrationState.sampleCount, 35);
  EXPECT_EQ(OuterDisc(0), kYellow);
  EXPECT_EQ(InnerDisc(0), kYellow);
  // The square of 18 pixels about the centre that erased the target took the grid lines
  // with it, up to its edges (the grid line x = 31 above, y = 456 to the right).
  POINT p = TargetPixel(0);
  EXPECT_EQ(Pixel(p.x, p.y - 19), kBackground);
  EXPECT_EQ(Pixel(p.x, p.y - 20), kWhite);
  EXPECT_EQ(Pixel(p.x + 17, p.y), kBackground);
  EXPECT_EQ(Pixel(p.x + 18, p.y), kWhite);
  Ticks(40);
  EXPECT_EQ(OuterDisc(0), kYellow);
}

// A run left on a finished target (Esc with the pen down) leaves its count behind; the
// next window starts from no samples, so its first target blinks.
TEST_F(CalibrationWindowTest, ANewWindowStartsFromNoSamples) {
  CalibrationState.sampleCount = 35;
  StartRun();
  EXPECT_EQ(CalibrationState.sampleCount, 0);
  Ticks(10);
  EXPECT_EQ(OuterDisc(0), kGreen);
}

TEST_F(CalibrationWindowTest, TwoPacketsInOneRead) {
  StartRun();
  QueueTouch(2, 1000, 1000, false);
  Ticks(1);
  EXPECT_EQ(CalibrationState.sampleCount, 2);
}

// Each tick makes one read and the fake gives one chunk per read, so the first tick sees three
// bytes. packetPos has to keep that position between ticks, or the tail in the second read would
// not complete a packet.
TEST_F(CalibrationWindowTest, PacketSplitAcrossTwoReads) {
  StartRun();
  std::vector<BYTE> packet = RawPacketBytes(true, 1000, 1000);
  fake->rawChunks.emplace_back(packet.begin(), packet.begin() + 3);
  fake->rawChunks.emplace_back(packet.begin() + 3, packet.end());
  Ticks(1);
  EXPECT_EQ(CalibrationState.sampleCount, 0);
  EXPECT_EQ(CalibrationState.packetPos, 3);
  Ticks(1);
  EXPECT_EQ(CalibrationState.sampleCount, 1);
}

TEST_F(CalibrationWindowTest, TimeOutBarGrowsAndTurnsGreyAtALift) {
  StartRun();
  Ticks(1000);  // 100 blink steps: half the width
  // The line ends at 100 x 640 / 200 = 320; its round cap reaches two pixels further.
  EXPECT_EQ(Pixel(322, 475), kBar);
  EXPECT_EQ(Pixel(323, 475), kBackground);
  // Five rows about y = H - 5.
  EXPECT_EQ(Pixel(100, 472), kBackground);
  EXPECT_EQ(Pixel(100, 473), kBar);
  EXPECT_EQ(Pixel(100, 477), kBar);
  EXPECT_EQ(Pixel(100, 478), kBackground);
  QueueTouch(3, 1000, 1000, true);
  Ticks(2);
  EXPECT_EQ(CalibrationState.blinkCount, 0);
  EXPECT_EQ(Pixel(600, 475), kGrey);
}

TEST_F(CalibrationWindowTest, LiftBeforeTheEndSendsTheTargetBack) {
  StartRun();
  // Twenty contacts and a lift are 21 packets, so the lift is read on tick 11. It comes short of
  // the 31 contacts that finish a target, and the partial result is dropped.
  QueueTouch(20, 1000, 1000, true);
  Ticks(11);
  EXPECT_EQ(CalibrationState.currentPoint, 0);
  EXPECT_EQ(CalibrationState.sampleCount, 0);
  EXPECT_EQ(CalibrationState.points[0].x, 0);
}

TEST_F(CalibrationWindowTest, TimesOutOnTheTickAtWhichBlinkCountBecomes201) {
  StartRun();
  size_t before = fake->calls.size();
  Ticks(2009);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(CalibrationState.blinkCount, 200);
  EXPECT_EQ(Pixel(638, 475), kBar);  // the bar spans the width
  Ticks(1);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(CommandsSince(before), std::vector<std::string>{"R"});
  EXPECT_FALSE(WindowUpAtR(*fake, before));
  EXPECT_EQ(CalibrationState.active, 0);
  EXPECT_EQ(CalibrationState.pointCount, 0);
  EXPECT_EQ(CalibrationState.blinkCount, 0);
}

TEST_F(CalibrationWindowTest, ContactPacketsDoNotHoldOffTheTimeOut) {
  StartRun();
  // This gives one packet for each of the 2010 ticks. Without a lift the run stays on the first
  // target, and contacts do not set blinkCount back.
  for (int i = 0; i < 2010; ++i) QueueTouch(1, 1000, 1000, false);
  Ticks(2010);
  EXPECT_FALSE(IsWindow(window));
}

// Esc ends the run at every stage, with "R" and nothing written.
class EscapeTest : public CalibrationRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(EscapeTest, EscapeEndsTheRunWithOnlyR) {
  StartRun();
  int contacts = GetParam();
  if (contacts > 0) {
    QueueTouch(contacts, 1000, 1000, false);
    // Rounds up, at two packets a tick: 5 contacts take 3 ticks and 31 take 16.
    Ticks((contacts + 1) / 2);
  }
  Ticks(3);
  size_t before = fake->calls.size();
  SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(CommandsSince(before), std::vector<std::string>{"R"});
  EXPECT_EQ(CalibrationState.active, 0);
  // The fake adds a key to this map for an answered GP as well as for a stored SP, so an empty map
  // rules out both.
  EXPECT_TRUE(fake->parameters.empty());
}

// Waiting, settling, summing, holding, finished.
INSTANTIATE_TEST_SUITE_P(Utility, EscapeTest, ::testing::Values(0, 5, 15, 25, 31));

TEST_F(CalibrationWindowTest, OtherKeysDoNothing) {
  StartRun();
  SendMessageW(window, WM_KEYDOWN, 'Q', 0);
  SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(fake->commands().size(), 2u);
}

TEST_F(CalibrationWindowTest, NineTargetsMakeTheTable) {
  StartRun();
  size_t before = fake->calls.size();
  CalibrateAllTargets();
  EXPECT_EQ(CalibrationState.currentPoint, 9);
  EXPECT_EQ(CalibrationState.active, 0);
  EXPECT_EQ(CalibrationState.pointCount, 0);
  // "R", then the table written: nothing is read from the controller.
  std::vector<std::string> expectedCommands = {"R"};
  // 25 entries with an x and a y each make 50 parameters, sent with one SP apiece.
  expectedCommands.insert(expectedCommands.end(), 50, "SP");
  EXPECT_EQ(CommandsSince(before), expectedCommands);

  // BuildLinearizationTable works in place: the nine readings go into entries 0 to 8 and the call
  // turns them into the 25 entries. The expectation comes from that same function, so this test
  // checks the readings and the order of writing, not the arithmetic.
  LinearizationTable expected = {};
  for (int k = 0; k < 9; ++k) expected[k] = ReadingsOf(k);
  BuildLinearizationTable(expected);
  for (int e = 0; e < 25; ++e) {
    EXPECT_EQ(CalibrationState.points[e].x, expected[e].x) << e;
    EXPECT_EQ(fake->parameters[2 * e], expected[e].x) << e;
    EXPECT_EQ(fake->parameters[2 * e + 1], expected[e].y) << e;
  }
  for (int k = 0; k < 9; ++k) EXPECT_EQ(OuterDisc(k), kYellow) << k;
}

TEST_F(CalibrationWindowTest, SaveAndCanelButtonsSitAboveEachOther) {
  StartRun();
  CalibrateAllTargets();
  RECT save, cancel;
  ASSERT_TRUE(GetWindowRect(CalibrationState.saveButton, &save));
  ASSERT_TRUE(GetWindowRect(CalibrationState.cancelButton, &cancel));
  EXPECT_EQ(save.left, 510);
  EXPECT_EQ(save.top, 430);
  EXPECT_EQ(save.right, 590);
  EXPECT_EQ(save.bottom, 460);
  EXPECT_EQ(cancel.left, 510);
  EXPECT_EQ(cancel.top, 390);
  EXPECT_EQ(cancel.right, 590);
  EXPECT_EQ(cancel.bottom, 420);
  WCHAR text[16] = {};
  GetWindowTextW(CalibrationState.cancelButton, text, 16);
  EXPECT_EQ(std::u16string(text), u"Canel");
  GetWindowTextW(CalibrationState.saveButton, text, 16);
  EXPECT_EQ(std::u16string(text), u"Save");
  // Plain push buttons, child windows that clip their siblings.
  for (HWND button : {CalibrationState.saveButton, CalibrationState.cancelButton})
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(button, GWL_STYLE)),
              static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS));
}

struct EndCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  std::vector<std::string> commands;
  bool windowAtR;  // the Calibration window still there when "R" goes out
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of raw
// bytes, so it has to stay in the namespace of its type.
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class DecisionTest : public CalibrationRunTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DecisionTest, EndsWithItsCommandsAndClosesTheWindow) {
  const EndCase& c = GetParam();
  StartRun();
  CalibrateAllTargets();
  size_t before = fake->calls.size();
  SendMessageW(window, c.message, c.wParam, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(CommandsSince(before), c.commands);
  // "Save" and "Canel" send "R" before they destroy the window, Esc after.
  EXPECT_EQ(WindowUpAtR(*fake, before), c.windowAtR);
}

INSTANTIATE_TEST_SUITE_P(
    Utility, DecisionTest,
    ::testing::Values(
        EndCase{"Save", WM_COMMAND, IDC_CALIB_SAVE, {"PL", "R"}, true},
        EndCase{
            "SaveClicked", WM_COMMAND, MAKEWPARAM(IDC_CALIB_SAVE, BN_CLICKED), {"PL", "R"}, true},
        EndCase{"Canel", WM_COMMAND, IDC_CALIB_CANCEL, {"R"}, true},
        EndCase{"Escape", WM_KEYDOWN, VK_ESCAPE, {"R"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// "Error to write linearization table." and the advice after it, as the user sees it.
const std::u16string kTableNotWritten =
    u"Error to write linearization table. Touches may land far from the pen until the "
    u"controller is plugged in again, which brings back the table saved in its flash. "
    u"Then press Canel.";

struct WriteCase {
  const char* name;
  std::set<std::string> silent;
  int refuseSetIndex;
  std::vector<std::string> commands;  // from the ninth target on
  int newParameters;                  // 0x00 up to here hold the new table, the rest the old
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<std::string> Repeated(const char* command, int times) {
  return std::vector<std::string>(times, command);
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The write is R, then SP in ascending order up to the first parameter not acknowledged;
// nothing is read back. A table not written whole is reported and never offered for the
// flash: only "Canel" is, and it sends "R" alone.
class TableWriteTest : public CalibrationRunTest,
                       public ::testing::WithParamInterface<WriteCase> {};

TEST_P(TableWriteTest, WritesInOrderAndOffersSaveOnlyForAWholeTable) {
  const WriteCase& c = GetParam();
  StartRun();
  HoldPreviousTable(*fake);
  fake->silent = c.silent;
  fake->refuseSetIndex = c.refuseSetIndex;
  const bool whole = c.newParameters == 50;
  // The watcher has to exist before the last target is calibrated, because the message box appears
  // inside that call. Its argument names the window that must not be there while the box is up.
  MessageBoxWatcher watcher(u"Save");
  size_t before = fake->calls.size();
  CalibrateAllTargets();
  EXPECT_EQ(watcher.text(), whole ? u"" : kTableNotWritten);
  // The message comes before the buttons, so that none can be pressed under it.
  if (!whole) {
    EXPECT_FALSE(watcher.sawForbiddenWindow());
  }
  EXPECT_EQ(CommandsSince(before), c.commands);
  // Parameter p belongs to entry p / 2, its x when p is even and its y when odd. With a refusal at
  // 0x10, parameters 0 to 15 hold entries 0 to 7 of the new table, and 16, the x of entry 8, keeps
  // its old value. CalibrationState.points holds the whole new table even when the write stopped
  // early.
  for (int p = 0; p < 50; ++p) {
    const CalibrationPoint& entry = CalibrationState.points[p / 2];
    WORD written = static_cast<WORD>(p % 2 == 0 ? entry.x : entry.y);
    EXPECT_EQ(fake->parameters[static_cast<BYTE>(p)],
              p < c.newParameters ? written : PreviousTableValue(p))
        << "parameter " << p;
  }
  EXPECT_TRUE(IsWindow(CalibrationState.cancelButton));
  EXPECT_EQ(IsWindow(CalibrationState.saveButton), whole);
  EXPECT_EQ(ce::windows::exists(u"Save"), whole);
  if (whole) return;
  before = fake->calls.size();
  SendMessageW(window, WM_COMMAND, IDC_CALIB_CANCEL, 0);
  EXPECT_FALSE(IsWindow(window));
  // An R that gets no answer is sent four times here too, and the window closes all the same.
  EXPECT_EQ(CommandsSince(before), Repeated("R", c.silent.count("R") ? 4 : 1));
}

// FailsAt10 expects 16 acknowledged SP for 0x00 to 0x0F and then four attempts at 0x10, 20 in all,
// with 0x11 never sent. NothingAnswers gives up on parameter 0 after four attempts, so the old
// table stays whole.
INSTANTIATE_TEST_SUITE_P(
    Utility, TableWriteTest,
    ::testing::Values(
        // A controller that did not take "R" gets the writes all the same.
        WriteCase{"RNotTaken", {"R"}, -1, Joined({Repeated("R", 4), Repeated("SP", 50)}), 50},
        WriteCase{
            "FailsAt10", {}, 0x10, Joined({{"R"}, Repeated("SP", 0x10), Repeated("SP", 4)}), 0x10},
        WriteCase{
            "NothingAnswers", {"R", "SP"}, -1, Joined({Repeated("R", 4), Repeated("SP", 4)}), 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
