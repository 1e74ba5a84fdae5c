// The main dialog: its template, start state of the check box and its toggle, keys and
// commands, the taskbar around the full-screen windows, and the start-up failures.
#include <span>
#include <string>
#include <vector>

#include "calibration_state.h"
#include "ce/windows_host.h"
#include "command_client.h"
#include "free_draw.h"
#include "gwes/dialog_template.h"
#include "main_dialog.h"
#include "program.h"
#include "resource.h"
#include "taskbar.h"
#include "utility_test_support.h"

namespace {

// Shared fixture: OpenDialog plugs in a fake controller, reads the start value into RightClickMode
// and creates the dialog, which takes the state of its check box from that value.
class MainDialogTest : public UtilityTest {
 protected:
  // The dialog as WinMain makes it, after the start-up read of parameter 0x38.
  HWND OpenDialog(WORD enableRight) {
    fake = &PlugFakeController();
    fake->parameters[0x38] = enableRight;
    // This read has to come before the dialog is created, or the box would start from whatever
    // RightClickMode held before.
    EXPECT_TRUE(GetParameter(0x38, RightClickMode));
    EXPECT_TRUE(CreateMainDialog(NorvikInstance(), SW_SHOW));
    HWND dialog = FindWindowW(nullptr, u"Norvik");
    EXPECT_NE(dialog, nullptr);
    // Dropping the start-up read lets the tests compare the recorded commands with exactly what
    // their own action caused.
    fake->clearCalls();
    return dialog;
  }
  bool Checked(HWND dialog) {
    return SendDlgItemMessageW(dialog, IDC_RIGHT_CLICK, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  // Null until OpenDialog has run, so a test must open the dialog before it uses the fake.
  FakeUtpController* fake = nullptr;
};

TEST_F(MainDialogTest, TemplateControls) {
  HWND dialog = OpenDialog(1);
  struct Control {
    int id;
    const char16_t* text;
    bool visible;
  };
  // The right-click box is in the template but hidden. It still takes messages, which is how the
  // tests below read and set it.
  const Control controls[] = {{IDC_FREE_DRAW, u"Free Draw", true},
                              {IDC_LINEARIZATION, u"9 points Linearization", true},
                              {IDC_EXIT, u"Exit", true},
                              {IDC_RIGHT_CLICK, u"Long hold to right click", false}};
  for (const Control& c : controls) {
    HWND item = GetDlgItem(dialog, c.id);
    ASSERT_NE(item, nullptr) << c.id;
    WCHAR text[64] = {};
    GetWindowTextW(item, text, 64);
    EXPECT_EQ(std::u16string(text), c.text);
    // IsWindowVisible also needs the parent to be visible, so the three true cases depend on the
    // dialog having been shown with SW_SHOW. The result is compared with FALSE because any
    // non-zero value means visible.
    EXPECT_EQ(IsWindowVisible(item) != FALSE, c.visible) << c.id;
  }
  EXPECT_TRUE(IsWindowVisible(dialog));
}

// Template 103 as stored in Norvik's resources: place and size of the dialog and of each
// control, in dialog units, and the caption's font.
TEST_F(MainDialogTest, TemplateLayoutInDialogUnits) {
  HINSTANCE norvik = NorvikInstance();
  HRSRC found = FindResourceW(norvik, MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG);
  ASSERT_NE(found, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(norvik, found)));
  std::string error;
  auto t = ce::gwes::parseDialogTemplate(
      std::span<const uint8_t>(bytes, SizeofResource(norvik, found)), error);
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(t->title, u"Norvik");
  EXPECT_EQ(t->fontName, u"System");
  EXPECT_EQ(t->pointSize, 8);
  EXPECT_EQ((std::vector<short>{t->x, t->y, t->cx, t->cy}), (std::vector<short>{0, 0, 125, 118}));
  EXPECT_EQ(t->exStyle & WS_EX_CAPTIONOKBTN, static_cast<DWORD>(WS_EX_CAPTIONOKBTN));
  struct Item {
    DWORD id;
    short x, y, cx, cy;
  };
  const Item items[] = {{0xFFFF, 27, 13, 70, 8},
                        {IDC_FREE_DRAW, 16, 28, 91, 19},
                        {IDC_LINEARIZATION, 16, 53, 91, 19},
                        {IDC_EXIT, 16, 78, 92, 19},
                        {IDC_RIGHT_CLICK, 16, 105, 92, 10}};
  ASSERT_EQ(t->items.size(), std::size(items));
  for (size_t i = 0; i < std::size(items); ++i) {
    const ce::gwes::DialogItem& got = t->items[i];
    EXPECT_EQ(got.id & 0xFFFF, items[i].id) << i;
    EXPECT_EQ((std::vector<short>{got.x, got.y, got.cx, got.cy}),
              (std::vector<short>{items[i].x, items[i].y, items[i].cx, items[i].cy}))
        << i;
  }
}

// Accelerator table 3 as stored: Alt+/ gives 40003, which nothing handles, and Alt+F4
// (a virtual key) gives 40002, the last entry.
TEST_F(MainDialogTest, AcceleratorTableHoldsAltSlashAndAltF4) {
  HINSTANCE norvik = NorvikInstance();
  HRSRC found = FindResourceW(norvik, MAKEINTRESOURCEW(IDR_ACCELERATORS), RT_ACCELERATOR);
  ASSERT_NE(found, nullptr);
  const auto* entries = static_cast<const WORD*>(LockResource(LoadResource(norvik, found)));
  ASSERT_EQ(SizeofResource(norvik, found), 16u);
  // Each entry: flags, key, command, padding.
  EXPECT_EQ((std::vector<WORD>{entries[0], entries[1], entries[2]}),
            (std::vector<WORD>{FALT, '/', 40003}));
  EXPECT_EQ((std::vector<WORD>{entries[4], entries[5], entries[6]}),
            (std::vector<WORD>{FVIRTKEY | FALT | 0x80, VK_F4, IDM_EXIT}));
}

struct StartCase {
  WORD value;
  bool checked;
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter in
// place of a dump of its bytes.
void PrintTo(const StartCase& c, std::ostream* os) {
  *os << "value " << c.value;
}

class CheckBoxStartTest : public MainDialogTest, public ::testing::WithParamInterface<StartCase> {};

// Equality with 1 at the start, although the toggle looks at bit 0.
TEST_P(CheckBoxStartTest, CheckedOnlyForOne) {
  HWND dialog = OpenDialog(GetParam().value);
  EXPECT_EQ(Checked(dialog), GetParam().checked);
}

// The value 3 has bit 0 set and still starts unchecked, which tells the test for equality with 1
// from a test of the bit.
INSTANTIATE_TEST_SUITE_P(Utility, CheckBoxStartTest,
                         ::testing::Values(StartCase{1, true}, StartCase{0, false},
                                           StartCase{3, false}));

struct ToggleCase {
  const char* name;
  WORD start;         // held by the controller at start
  bool clickedTo;     // the box's state after the click
  bool refuseSet;     // the controller does not take the "SP"
  bool answerGet;     // the controller answers the "GP"
  bool finalChecked;  // the box after the toggle
};

void PrintTo(const ToggleCase& c, std::ostream* os) {
  *os << c.name;
}

class ToggleTest : public MainDialogTest, public ::testing::WithParamInterface<ToggleCase> {};

// The handler takes the wanted state from the box, sends it with "SP", reads the parameter back
// with "GP" and sets the box from bit 0 of the value it then holds. The box therefore shows what
// the controller kept and not what was clicked.
TEST_P(ToggleTest, BoxFollowsTheValueReadBack) {
  const ToggleCase& c = GetParam();
  HWND dialog = OpenDialog(c.start);
  // The faults are set after OpenDialog because its own "GP" must still be answered.
  if (c.refuseSet) fake->refuseSetIndex = 0x38;
  if (!c.answerGet) fake->silent = {"GP"};
  // BM_SETCHECK changes the box without notifying the dialog, so the click's WM_COMMAND is sent
  // separately, after the box has its new state as in a real click.
  SendDlgItemMessageW(dialog, IDC_RIGHT_CLICK, BM_SETCHECK, c.clickedTo ? BST_CHECKED : 0, 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_RIGHT_CLICK, BN_CLICKED), 0);
  EXPECT_EQ(Checked(dialog), c.finalChecked);
  ASSERT_FALSE(fake->calls.empty());
  // After "SP" come the index as "38" and the value as four hex digits, "0001" for on and "0000"
  // for off, then 0D.
  EXPECT_EQ(fake->calls[0].input, Bytes(c.clickedTo ? "01 0A 01 53 50 33 38 30 30 30 31 0D"
                                                    : "01 0A 01 53 50 33 38 30 30 30 30 0D"));
  std::vector<std::string> commands = fake->commands();
  // The read-back is the last exchange even when the "SP" was refused.
  EXPECT_EQ(commands.back(), "GP");
}

// With 3 held, the box starts unchecked; a refused "on" leaves 3 in place, and 3 & 1 = 1 checks
// the box. In the last case the controller accepts the 1 but the read gets no answer, so the box
// falls back to the 0 read at the start.
INSTANTIATE_TEST_SUITE_P(
    Utility, ToggleTest,
    ::testing::Values(ToggleCase{"OnAccepted", 0, true, false, true, true},
                      ToggleCase{"OffAccepted", 1, false, false, true, false},
                      ToggleCase{"OnRefused", 0, true, true, true, false},
                      ToggleCase{"OnRefusedHoldingThree", 3, true, true, true, true},
                      ToggleCase{"OffRefusedHoldingThree", 3, false, true, true, true},
                      ToggleCase{"OnUnreadKeepsTheStartValue", 0, true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainDialogTest, KeysFAndfOpenFreeDraw) {
  for (WPARAM key : {WPARAM('F'), WPARAM('f')}) {
    HWND dialog = OpenDialog(0);
    SendMessageW(dialog, WM_KEYDOWN, key, 0);
    HWND freeDraw = FindWindowW(u"FreeDraw", nullptr);
    ASSERT_NE(freeDraw, nullptr) << key;
    // Both windows go before the next pass, so that FindWindowW there cannot find one left over
    // from this pass.
    DestroyWindow(freeDraw);
    DestroyWindow(dialog);
  }
}

TEST_F(MainDialogTest, KeysLAndlStartACalibration) {
  for (WPARAM key : {WPARAM('L'), WPARAM('l')}) {
    HWND dialog = OpenDialog(0);
    SendMessageW(dialog, WM_KEYDOWN, key, 0);
    // "PD" goes out before "CR", and a calibration start sends nothing else until its window is
    // up.
    EXPECT_EQ(fake->commands(), (std::vector<std::string>{"PD", "CR"})) << key;
    HWND calibration = FindWindowW(u"Calibration", nullptr);
    ASSERT_NE(calibration, nullptr);
    // Escape ends the run before the next pass plugs in the controller again and starts another
    // one.
    SendMessageW(calibration, WM_KEYDOWN, VK_ESCAPE, 0);
    DestroyWindow(dialog);
  }
}

TEST_F(MainDialogTest, OtherKeysDoNothing) {
  HWND dialog = OpenDialog(0);
  for (WPARAM key : {WPARAM('X'), WPARAM(VK_ESCAPE), WPARAM(VK_F4), WPARAM('1')}) {
    SendMessageW(dialog, WM_KEYDOWN, key, 0);
  }
  // An empty call list also rules out a calibration, since starting one would have sent "PD".
  EXPECT_TRUE(fake->calls.empty());
  EXPECT_EQ(FindWindowW(u"FreeDraw", nullptr), nullptr);
  EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(MainDialogTest, ButtonsAct) {
  HWND dialog = OpenDialog(0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_FREE_DRAW, BN_CLICKED), 0);
  HWND freeDraw = FindWindowW(u"FreeDraw", nullptr);
  ASSERT_NE(freeDraw, nullptr);
  DestroyWindow(freeDraw);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_LINEARIZATION, BN_CLICKED), 0);
  EXPECT_NE(FindWindowW(u"Calibration", nullptr), nullptr);
}

TEST_F(MainDialogTest, CaptionOkDoesNothing) {
  HWND dialog = OpenDialog(0);
  // IDOK reaches the dialog as an ordinary command and must not be treated as a request to end.
  SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(IsWindow(dialog));
}

class EndTest : public MainDialogTest, public ::testing::WithParamInterface<WPARAM> {};

// "Exit" and Alt+F4's command destroy the dialog, which posts the quit message with 0.
TEST_P(EndTest, DestroysTheDialogAndPostsQuit) {
  HWND dialog = OpenDialog(0);
  SendMessageW(dialog, WM_COMMAND, GetParam(), 0);
  EXPECT_FALSE(IsWindow(dialog));
  MSG msg;
  // PM_REMOVE takes the quit message out of the thread's queue, where it could otherwise end a
  // later message loop at once. Its wParam is the program's exit code.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
}

INSTANTIATE_TEST_SUITE_P(Utility, EndTest, ::testing::Values(IDC_EXIT, IDM_EXIT));

TEST_F(MainDialogTest, CloseRequestEndsTheProgram) {
  HWND dialog = OpenDialog(0);
  // WM_CLOSE destroys the dialog just as the two exit commands do.
  SendMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(dialog));
}

using TaskbarTest = ShellTest;

TEST_F(TaskbarTest, HiddenToNothingAndBackToItsRectangle) {
  HideTaskbar();
  RECT hidden = TaskbarRect();
  // Hiding shrinks the taskbar to an empty rectangle, so its original place must be kept in
  // savedRect for the restore.
  EXPECT_EQ(hidden.right - hidden.left, 0);
  EXPECT_EQ(hidden.bottom - hidden.top, 0);
  EXPECT_TRUE(SameRect(TaskbarState.savedRect, original));
  RestoreTaskbar();
  EXPECT_TRUE(TaskbarInPlace());
}

TEST_F(TaskbarTest, FreeDrawHidesItAndQuitBringsItBack) {
  OpenFreeDraw();
  EXPECT_EQ(TaskbarRect().right - TaskbarRect().left, 0);
  SendMessageW(FreeDrawState.window, WM_COMMAND, IDC_FREE_DRAW_QUIT, 0);
  EXPECT_TRUE(TaskbarInPlace());
}

TEST_F(TaskbarTest, CalibrationHidesItAndEscapeBringsItBack) {
  FakeUtpController& fake = PlugFakeController();
  StartCalibration();
  EXPECT_EQ(TaskbarRect().right - TaskbarRect().left, 0);
  SendMessageW(CalibrationState.window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(TaskbarInPlace());
  // "R" goes out before the taskbar comes back.
  ASSERT_FALSE(fake.calls.empty());
  const FakeUtpCall& r = fake.calls[fake.calls.size() - 2];
  ASSERT_EQ(CommandLetters(r.input), "R");
  EXPECT_TRUE(r.taskbarHidden);
}

// Two programs with full-screen windows over each other, each with its own TaskbarState
// ("A" is this one, "B" a second Norvik): "+" hides, "-" restores; after each step the
// taskbar is hidden (h) or in its place (p).
struct OverlapCase {
  const char* name;
  std::vector<std::string> steps;  // "A+", "B-", ...
  std::string after;               // one of h, p per step
};

void PrintTo(const OverlapCase& c, std::ostream* os) {
  *os << c.name;
}

class TaskbarOverlapTest : public ShellTest, public ::testing::WithParamInterface<OverlapCase> {
 protected:
  void Step(const std::string& step) {
    // The keyword struct is needed because the variable TaskbarState hides the type of the same
    // name.
    struct TaskbarState& mine = step[0] == 'A' ? TaskbarState : other;
    // HideTaskbar and RestoreTaskbar work on the global state, so B's state is swapped in for the
    // call and back out afterwards with whatever the call changed. For A, both names refer to the
    // same object and the swap changes nothing.
    std::swap(mine, TaskbarState);
    if (step[1] == '+') {
      HideTaskbar();
    } else {
      RestoreTaskbar();
    }
    std::swap(mine, TaskbarState);
  }
  struct TaskbarState other = {};
};

TEST_P(TaskbarOverlapTest, ComesBackWhenTheLastWindowEnds) {
  const OverlapCase& c = GetParam();
  for (size_t i = 0; i < c.steps.size(); ++i) {
    Step(c.steps[i]);
    EXPECT_EQ(TaskbarInPlace() ? 'p' : 'h', c.after[i]) << "after step " << i << " " << c.steps[i];
  }
}

// A state owes a restore when its own hide found the taskbar in place. In SecondEndsFirst, B finds
// it already hidden, so "B-" leaves it hidden and "A-" brings it back. In OneProgramTwice, the
// second "A+" must not replace the saved rectangle with the empty one. In the last case, A's
// second hide finds it hidden by B, so "A-" must not use the rectangle saved at the first step.
INSTANTIATE_TEST_SUITE_P(
    Utility, TaskbarOverlapTest,
    ::testing::Values(
        // A calibration left to time out while a second Norvik calibrates.
        OverlapCase{"FirstEndsFirst", {"A+", "B+", "A-", "B-", "B+", "B-"}, "hhpphp"},
        OverlapCase{"SecondEndsFirst", {"A+", "B+", "B-", "A-"}, "hhhp"},
        OverlapCase{"OneProgramTwice", {"A+", "A+", "A-", "A-"}, "hhpp"},
        // What A gave back once it does not give back again over B's window.
        OverlapCase{"NothingOwedAfterARestore", {"A+", "A-", "B+", "A+", "A-", "B-"}, "hphhhp"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainDialogTest, WithoutATaskbarFreeDrawOpensAndMovesNothing) {
  // WinMain does not run here, so the instance that OpenFreeDraw uses is set by hand.
  ProgramInstance = NorvikInstance();
  OpenFreeDraw();
  EXPECT_NE(FindWindowW(u"FreeDraw", nullptr), nullptr);
  // With no taskbar window found, the handle stays null, and the quit below has to cope with that.
  EXPECT_EQ(TaskbarState.taskbarWindow, nullptr);
  SendMessageW(FreeDrawState.window, WM_COMMAND, IDC_FREE_DRAW_QUIT, 0);
  EXPECT_EQ(FindWindowW(u"FreeDraw", nullptr), nullptr);
}

using StartUpTest = UtilityTest;

TEST_F(StartUpTest, WithoutTheDriverTheMessageComesAndNoWindow) {
  // The watcher must exist before WinMain is called, because a message box holds up its caller
  // until it is dismissed.
  MessageBoxWatcher watcher(u"Norvik");
  EXPECT_EQ(WinMain(NorvikInstance(), nullptr, nullptr, SW_SHOW), 0);
  EXPECT_EQ(watcher.text(), u"Error to open front panel driver");
  EXPECT_FALSE(watcher.sawForbiddenWindow());
  EXPECT_EQ(FindWindowW(nullptr, u"Norvik"), nullptr);
}

TEST_F(StartUpTest, UnansweredRightModeReadShowsTheMessage) {
  FakeUtpController& fake = PlugFakeController();
  fake.silent = {"GP"};
  MessageBoxWatcher watcher(u"Norvik");
  // The exit code is 0 for this failure too, so the message is what tells it from a normal end.
  EXPECT_EQ(WinMain(NorvikInstance(), nullptr, nullptr, SW_SHOW), 0);
  EXPECT_EQ(watcher.text(), u"Error to get right mode");
  EXPECT_FALSE(watcher.sawForbiddenWindow());
  // An unanswered command is sent four times in all before it counts as failed.
  EXPECT_EQ(fake.commands(), (std::vector<std::string>{"GP", "GP", "GP", "GP"}));
}

TEST_F(MainDialogTest, UnacknowledgedCrShowsTheMessageAndOpensNothing) {
  HWND dialog = OpenDialog(0);
  fake->silent = {"PD", "CR"};
  MessageBoxWatcher watcher(u"Calibration");
  SendMessageW(dialog, WM_COMMAND, IDC_LINEARIZATION, 0);
  EXPECT_EQ(watcher.text(), u"Error to enter CR mode.");
  EXPECT_FALSE(watcher.sawForbiddenWindow());
  // An unacknowledged "PD" does not stop the start: after its four tries "CR" is still sent, and
  // it is the failure of "CR" that brings the message.
  EXPECT_EQ(fake->commands(),
            (std::vector<std::string>{"PD", "PD", "PD", "PD", "CR", "CR", "CR", "CR"}));
  EXPECT_EQ(FindWindowW(u"Calibration", nullptr), nullptr);
  EXPECT_TRUE(IsWindow(dialog));
  // The failed start leaves the run's state set, with active at 1 and nine points, although no
  // window was opened.
  EXPECT_EQ(CalibrationState.active, 1);
  EXPECT_EQ(CalibrationState.pointCount, 9);
}

}  // namespace
