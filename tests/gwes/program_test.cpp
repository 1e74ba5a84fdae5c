// The test program runs as a program of the device: its dialog comes from its resources,
// and pointer and key input reach it through the window system.
#include <ce/image.h>
#include <ce/live_counts.h>
#include <ce/screen.h>
#include <ce/trace.h>
#include <ce/windows_host.h>

#include "gwes/frame.h"
#include "gwes_fixture.h"
#include "test_program_ids.h"

namespace {

// Runs the test program beside the test, which steers it from outside: pointer, key and posted
// messages go in, and the dialog's status line shows what arrived. As the two run on different
// threads, results are waited for instead of being read at once.
class ProgramTest : public GwesTest {
 protected:
  void SetUp() override {
    GwesTest::SetUp();
    // Baselines from before the shell and the program start. A test comparing with them has to end
    // both first.
    gdiObjects = ce::live::count("gdi-objects");
    dcs = ce::live::count("dcs");
    handles = ce::live::count("handles");
    windows = ce::live::count("windows");
    auto root = tempDir() / "image";
    std::filesystem::create_directories(root);
    std::filesystem::copy_file(GWES_TEST_PROGRAM, root / "GwesTest.exe");
    ce::image::setRoot(root);
    ce::windows::startShell(true);
    // From here on the trace holds only what this run of the program and the shell writes.
    ce::trace::clear();
    std::string error;
    ASSERT_TRUE(ce::image::runProgram(u"\\GwesTest.exe", program, error)) << error;
    // runProgram returns without waiting for the window, so the dialog is looked up by title until
    // it appears; the lambda stores the handle on the way.
    ASSERT_TRUE(waitFor([&] { return (dialog = FindWindowW(nullptr, u"Gwes Test")) != nullptr; }));
    // Shown once the dialog and all its controls exist.
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(dialog) != 0; }));
  }
  void TearDown() override {
    // A test may have ended the program itself. Otherwise WM_CLOSE makes the dialog end it, and
    // the program has to be gone before the shell is stopped.
    if (ce::image::programRunning(program)) {
      PostMessageW(dialog, WM_CLOSE, 0, 0);
      int code;
      EXPECT_TRUE(ce::image::waitProgram(program, 5000, code));
    }
    ce::windows::stopShell();
    GwesTest::TearDown();
  }

  std::u16string status() { return windowText(GetDlgItem(dialog, IDC_STATUS)); }
  // Compares the whole text and cannot tell a new status from an equal old one. A second click on
  // the same button therefore needs another sign that it arrived.
  bool statusBecomes(const std::u16string& text) {
    return waitFor([&] { return status() == text; });
  }
  // The ASSERT leaves only this helper; after a missing button the calling test goes on and fails
  // at its next wait.
  void clickButton(std::u16string_view text) {
    auto p = ce::windows::buttonCenter(text);
    ASSERT_TRUE(p) << "no button " << std::string(text.begin(), text.end());
    click(*p);
  }
  bool traced(const std::string& text) { return ce::trace::contains(text); }

  ce::image::Program program;
  HWND dialog = nullptr;
  int64_t gdiObjects = 0, dcs = 0, handles = 0, windows = 0;
};

TEST_F(ProgramTest, ClickReachesTheButton) {
  clickButton(u"Press");
  EXPECT_TRUE(statusBecomes(u"command 1001"));
}

TEST_F(ProgramTest, ClicksToggleTheCheckBox) {
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_CHECK), static_cast<UINT>(BST_UNCHECKED));
  clickButton(u"Check");
  // An automatic check box changes its state before it notifies the dialog, so once the status
  // shows the command the state can be read without waiting.
  EXPECT_TRUE(statusBecomes(u"command 1002"));
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_CHECK), static_cast<UINT>(BST_CHECKED));
  clickButton(u"Check");
  // The status already reads "command 1002" from the first click, so the check state itself is
  // waited for.
  EXPECT_TRUE(waitFor([&] { return IsDlgButtonChecked(dialog, IDC_CHECK) == BST_UNCHECKED; }));
}

TEST_F(ProgramTest, CaptionOkButtonSendsIdok) {
  clickButton(u"OK");
  // The dialog procedure has no case for IDOK, which is 1, so it reports the command like any
  // other and the dialog stays open.
  EXPECT_TRUE(statusBecomes(u"command 1"));
}

TEST_F(ProgramTest, AcceleratorsReachTheWindowTheKeyWasFor) {
  std::string error;
  // WM_INITDIALOG leaves no control focused, so the key message is addressed to the dialog, and
  // TranslateAcceleratorW sends the command to that window.
  ASSERT_TRUE(ce::windows::pressKey("Alt+F4", error)) << error;
  EXPECT_TRUE(statusBecomes(u"command 40002"));
  ASSERT_TRUE(ce::windows::pressKey("Alt+/", error)) << error;
  EXPECT_TRUE(statusBecomes(u"command 40003"));

  // Once the button has the focus, the key is the button's, and so is the command.
  clickButton(u"Press");
  ASSERT_TRUE(statusBecomes(u"command 1001"));
  // The first half of the test has already produced command 40002, which would spoil the check
  // that it does not come again.
  ce::trace::clear();
  ASSERT_TRUE(ce::windows::pressKey("Alt+F4", error));
  ce::windows::waitInputProcessed();
  // A marker with an id no control uses. When its status shows, the dialog has got past the key
  // input handled before it, so the missing 40002 is a result and not just a delay.
  PostMessageW(dialog, WM_COMMAND, 555, 0);
  EXPECT_TRUE(statusBecomes(u"command 555"));
  EXPECT_FALSE(traced("command 40002"));
  EXPECT_TRUE(IsWindow(dialog)) << "Alt+F4 does not close a window by itself";
}

TEST_F(ProgramTest, MessageBoxIsFoundAndClosedByClickingOk) {
  clickButton(u"Message");
  ASSERT_TRUE(waitFor([] { return ce::windows::messageBoxText().has_value(); }));
  EXPECT_EQ(*ce::windows::messageBoxText(), u"Hello from the test");
  EXPECT_TRUE(traced("text=\"Hello from the test\" caption=\"GwesTest\""));
  EXPECT_FALSE(IsWindowEnabled(dialog)) << "the owner is disabled while the box is up";
  // Let it paint, then keep a picture of it.
  std::string error;
  ASSERT_TRUE(waitFor([] { return ce::screen::pixel(320, 240) == 0xC0C0C0; }));
  EXPECT_TRUE(ce::screen::writePng(tempDir() / "message_box.png", error)) << error;

  clickButton(u"OK");
  // MessageBoxW returned IDOK, which is 1. The dialog's caption has an OK button too, but a click
  // on that would have read "command 1".
  EXPECT_TRUE(statusBecomes(u"message 1"));
  // The program writes the status after MessageBoxW has returned, so the closed box and the
  // enabled owner need no further waiting.
  EXPECT_FALSE(ce::windows::messageBoxText().has_value());
  EXPECT_TRUE(IsWindowEnabled(dialog));
  EXPECT_EQ(GetForegroundWindow(), dialog) << "the owner is active again";
}

TEST_F(ProgramTest, EnterClosesTheMessageBox) {
  clickButton(u"Message");
  ASSERT_TRUE(waitFor([] { return ce::windows::messageBoxText().has_value(); }));
  std::string error;
  ASSERT_TRUE(ce::windows::pressKey("Enter", error));
  EXPECT_TRUE(statusBecomes(u"message 1"));
}

TEST_F(ProgramTest, DialogLooksLikeTheDevice) {
  RECT r;
  ASSERT_TRUE(GetWindowRect(dialog, &r));
  RECT picture;
  ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, IDC_PICTURE), &picture));
  EXPECT_EQ(picture.right - picture.left, 16) << "a picture control takes its bitmap's size";
  // The caption (active: dark blue), the face, and the bitmap's red left half.
  ASSERT_TRUE(
      waitFor([&] { return ce::screen::pixel(picture.left + 2, picture.top + 2) == 0xFF0000; }));
  EXPECT_EQ(ce::screen::pixel(r.left + 60, r.top + 8), 0x000080u);
  EXPECT_EQ(ce::screen::pixel(r.right - 8, r.bottom - 8), 0xC0C0C0u);
  // Row 453 is the last one above a taskbar 26 pixels high on a screen of 480 rows.
  EXPECT_TRUE(waitFor([] { return ce::screen::pixel(320, 479 - 26) == 0x3A6EA5u; }))
      << "the desktop, painted by the shell's thread";
  std::string error;
  EXPECT_TRUE(ce::screen::writePng(tempDir() / "dialog.png", error)) << error;
}

TEST_F(ProgramTest, TheCloseBoxIsACancel) {
  RECT box;
  {
    // findLocked and captionButtonsLocked need the store's mutex held. The block releases it
    // before the click, which other threads must be able to handle.
    std::lock_guard lock(ce::gwes::store().mutex);
    auto buttons = ce::gwes::captionButtonsLocked(*ce::gwes::findLocked(dialog));
    ASSERT_TRUE(buttons.hasClose);
    box = buttons.close;
  }
  click(POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
  int code = 0;
  ASSERT_TRUE(ce::image::waitProgram(program, 5000, code));
  EXPECT_EQ(code, 7) << "WM_CLOSE became IDCANCEL, which destroyed the dialog";
}

TEST_F(ProgramTest, ClosingEndsTheProgramAndReleasesEverything) {
  clickButton(u"Check");
  ASSERT_TRUE(statusBecomes(u"command 1002"));
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  int code = 0;
  ASSERT_TRUE(ce::image::waitProgram(program, 5000, code));
  EXPECT_EQ(code, 7);
  EXPECT_FALSE(IsWindow(dialog));
  // The shell was started after the baselines were taken, so it must be stopped before the counts
  // can match them. TearDown stops it a second time.
  ce::windows::stopShell();
  EXPECT_EQ(ce::live::count("gdi-objects"), gdiObjects);
  EXPECT_EQ(ce::live::count("dcs"), dcs);
  EXPECT_EQ(ce::live::count("handles"), handles);
  EXPECT_EQ(ce::live::count("windows"), windows);
  // Timers have no baseline: none at all may be left.
  EXPECT_EQ(ce::live::count("timers"), 0);
}

}  // namespace
