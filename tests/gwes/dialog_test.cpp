// Dialogs from in-memory templates: modal loops, the dialog procedure contract, the
// dialog manager's keys, controls and dialog units.
#include <atomic>

#include <ce/windows_host.h>

#include "device_thread.h"
#include "gwes_fixture.h"

namespace {

constexpr int kCheck = 300;
constexpr int kText = 301;

// A classic DLGTEMPLATE with items, as a resource compiler lays it out.
class Template {
 public:
  // Writes the fixed header, then the title and the font. The item count goes in up front and is
  // never corrected, so `items` must equal the number of item() calls that follow.
  Template(DWORD style, const char16_t* title, short cx, short cy, int items) {
    // DS_SETFONT announces the point size and face name written at the end; without it a reader
    // would take those bytes for the first item.
    u32(style | DS_SETFONT);
    u32(0);
    u16(static_cast<uint16_t>(items));
    for (short v : {short(10), short(10), cx, cy}) u16(static_cast<uint16_t>(v));
    // Two zero words: no menu, and the standard dialog class, which the tests look up as #32770.
    u16(0);
    u16(0);
    str(title);
    u16(8);
    str(u"MS Shell Dlg");
  }
  // Appends one control. Items must start on a 4-byte boundary: with the title "Modal" the header
  // takes 62 bytes, so two bytes of padding put the first item at 64. Returns the template itself
  // so that calls can be chained.
  Template& item(DWORD style, short x, short y, short cx, short cy, uint16_t id, uint16_t atom,
                 const char16_t* text) {
    while (bytes_.size() % 4) bytes_.push_back(0);
    u32(style | WS_CHILD | WS_VISIBLE);
    u32(0);
    for (short v : {x, y, cx, cy}) u16(static_cast<uint16_t>(v));
    u16(id);
    // 0xFFFF says that the class is given as an atom, not as a string: 0x0080 is a button, 0x0082
    // a static text. The zero word after the text says that there is no creation data.
    u16(0xFFFF);
    u16(atom);
    str(text);
    u16(0);
    return *this;
  }
  // Points into the vector, so it holds only while the template lives and no further item is
  // added.
  LPCDLGTEMPLATEW get() const { return reinterpret_cast<LPCDLGTEMPLATEW>(bytes_.data()); }

 private:
  // Low byte first, as the template format wants it, whatever the alignment of the vector's end.
  void u16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void u32(DWORD v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  void str(const char16_t* s) {
    for (; *s; ++s) u16(*s);
    u16(0);
  }
  std::vector<uint8_t> bytes_;
};

// The order of the items is also the Tab order: OK, Cancel, the check box. The text has no
// WS_TABSTOP and is passed over. The count of 4 must follow when an item is added.
Template standardDialog(DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME) {
  Template t(style, u"Modal", 120, 60, 4);
  t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 40, 40, 14, IDOK, 0x0080, u"OK")
      .item(BS_PUSHBUTTON | WS_TABSTOP, 60, 40, 40, 14, IDCANCEL, 0x0080, u"Cancel")
      .item(BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 60, 10, kCheck, 0x0080, u"Option")
      .item(SS_LEFT, 10, 24, 100, 8, kText, 0x0082, u"Text");
  return t;
}

// Atomic because a modal dialog's thread writes it while the test's thread reads it.
std::atomic<LPARAM> gInitParam;

// Ends the dialog with 99 or 98 instead of the button ids, so a result seen by the test must have
// come through this procedure.
INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      gInitParam = lParam;
      SetWindowLongW(dialog, DWL_USER, 77);
      // TRUE leaves the focus to the dialog manager, which gives it to the first tab stop, here
      // OK.
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) EndDialog(dialog, 99);
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 98);
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class DialogTest : public GwesTest {
 protected:
  void SetUp() override {
    GwesTest::SetUp();
    registerClass(u"GwesOwner", OwnerProc);
  }
};

// The modal dialog runs on a thread of its own with its owner; the test drives it.
class ModalRun {
 public:
  // The new thread creates the owner and then stays inside DialogBoxIndirectParamW until
  // EndDialog. The template is held by reference, so it must outlive the run.
  explicit ModalRun(const Template& t)
      : thread_([this, &t] {
          owner_ = CreateWindowExW(0, u"GwesOwner", u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                   nullptr, nullptr, nullptr, nullptr);
          result_ = DialogBoxIndirectParamW(nullptr, t.get(), owner_, TestDialogProc, 1234);
          // Read before the owner is destroyed, because the dialog must already have enabled and
          // activated it again when the call returns.
          ownerEnabledAfter_ = IsWindowEnabled(owner_);
          ownerActiveAfter_ = GetActiveWindow() == owner_;
          DestroyWindow(owner_);
          // Set last: whoever sees done() as true finds the result and both owner flags final.
          done_ = true;
        }) {}
  // A failed assertion can leave the test with the dialog still open. Posting Cancel ends the
  // modal loop, so that the thread can run to its end.
  ~ModalRun() {
    if (!done_) PostMessageW(FindWindowW(u"#32770", u"Modal"), WM_COMMAND, IDCANCEL, 0);
  }
  HWND owner() const { return owner_; }
  bool done() const { return done_; }
  INT_PTR result() const { return result_; }
  bool ownerEnabledAfter() const { return ownerEnabledAfter_; }
  bool ownerActiveAfter() const { return ownerActiveAfter_; }

 private:
  std::atomic<HWND> owner_{nullptr};
  std::atomic<INT_PTR> result_{0};
  std::atomic<bool> ownerEnabledAfter_{false};
  std::atomic<bool> ownerActiveAfter_{false};
  std::atomic<bool> done_{false};
  DeviceThread thread_;  // last: it uses the others
};

struct EndCase {
  const char* name;
  std::function<void(HWND dialog)> end;
  INT_PTR result;
};

// Each way of closing must reach TestDialogProc as a command: Enter and a click on OK as IDOK,
// giving 99, Esc and WM_CLOSE as IDCANCEL, giving 98. The one template serves every run, since it
// is only read.
TEST_F(DialogTest, ModalDialogsRunUntilEndDialog) {
  std::vector<EndCase> cases{
      {"Enter",
       [](HWND) {
         std::string e;
         ce::windows::pressKey("Enter", e);
       },
       99},
      {"Esc",
       [](HWND) {
         std::string e;
         ce::windows::pressKey("Esc", e);
       },
       98},
      {"OK clicked", [](HWND) { click(*ce::windows::buttonCenter(u"OK")); }, 99},
      {"close request", [](HWND d) { PostMessageW(d, WM_CLOSE, 0, 0); }, 98},
  };
  Template t = standardDialog();
  for (const EndCase& c : cases) {
    ModalRun run(t);
    HWND dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = FindWindowW(u"#32770", u"Modal")) != nullptr; }))
        << c.name;
    // The window can be found as soon as it exists, but it is shown only after WM_INITDIALOG.
    // Waiting for that keeps the checks below from running before the procedure has stored its
    // values.
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(dialog) != 0; }));
    EXPECT_FALSE(IsWindowEnabled(run.owner())) << c.name;
    EXPECT_EQ(gInitParam, 1234);
    EXPECT_EQ(GetWindowLongW(dialog, DWL_USER), 77);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK)) << "WM_INITDIALOG returned TRUE";
    c.end(dialog);
    ASSERT_TRUE(waitFor([&] { return run.done(); })) << c.name;
    EXPECT_EQ(run.result(), c.result) << c.name;
    EXPECT_TRUE(run.ownerEnabledAfter()) << c.name;
    EXPECT_TRUE(run.ownerActiveAfter()) << c.name;
    EXPECT_FALSE(IsWindow(dialog)) << c.name;
  }
}

// Tab goes from OK to Cancel to the check box and round to OK; Shift+Tab goes from OK back round
// to the check box and then to Cancel. The focus thus ends on Cancel, which is why Enter gives 98
// although OK is the template's default button.
TEST_F(DialogTest, TabMovesTheFocusAmongTheTabStops) {
  Template t = standardDialog();
  ModalRun run(t);
  HWND dialog = nullptr;
  ASSERT_TRUE(waitFor([&] { return (dialog = FindWindowW(u"#32770", u"Modal")) != nullptr; }));
  // The steps count from OK, so the first key must not be sent before the focus is there.
  ASSERT_TRUE(waitFor([&] { return GetFocus() == GetDlgItem(dialog, IDOK); }));
  std::string error;
  struct Step {
    const char* key;
    int focus;
  };
  for (Step step : {Step{"Tab", IDCANCEL}, Step{"Tab", kCheck}, Step{"Tab", IDOK},
                    Step{"Shift+Tab", kCheck}, Step{"Shift+Tab", IDCANCEL}}) {
    ASSERT_TRUE(ce::windows::pressKey(step.key, error));
    // The key is handled on the dialog's thread, so the focus moves some time after pressKey
    // returns.
    EXPECT_TRUE(waitFor([&] { return GetFocus() == GetDlgItem(dialog, step.focus); })) << step.key;
  }
  ASSERT_TRUE(ce::windows::pressKey("Enter", error));
  ASSERT_TRUE(waitFor([&] { return run.done(); }));
  EXPECT_EQ(run.result(), 98) << "Enter gives the focused push button's command";
}

// This dialog is modeless and belongs to the test's own thread, so its controls can be queried
// directly without a ModalRun.
TEST_F(DialogTest, ControlsSitAtTheirDialogUnits) {
  Template t = standardDialog(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER);
  HWND dialog = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, TestDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsWindowVisible(dialog)) << "the template has no WS_VISIBLE";
  LONG units = GetDialogBaseUnits();
  // A horizontal dialog unit is a quarter of 6 pixels and a vertical one an eighth of 13: the OK
  // button's x of 10 becomes 15 pixels and its y of 40 becomes 65.
  EXPECT_EQ(LOWORD(units), 6);
  EXPECT_EQ(HIWORD(units), 13);
  // The OK button's place as edges, not sizes: 10 + 40 = 50 and 40 + 14 = 54.
  RECT expected{10, 40, 50, 54};
  MapDialogRect(dialog, &expected);
  RECT got;
  GetWindowRect(GetDlgItem(dialog, IDOK), &got);
  // GetWindowRect answers in screen coordinates, so the client area's origin is subtracted before
  // comparing.
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  EXPECT_EQ(got.left - origin.x, expected.left);
  EXPECT_EQ(got.top - origin.y, expected.top);
  EXPECT_EQ(got.right - got.left, expected.right - expected.left);
  RECT client, window;
  GetClientRect(dialog, &client);
  // The template's size is that of the client area, without frame and caption: 120 units are 180
  // pixels.
  EXPECT_EQ(client.right, 120 * 6 / 4);
  GetWindowRect(dialog, &window);
  // Centring goes by the whole window, frame included, on the fixture's 640 pixel wide screen.
  EXPECT_EQ(window.left, (640 - (window.right - window.left)) / 2) << "DS_CENTER";

  EXPECT_TRUE(CheckDlgButton(dialog, kCheck, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(SendDlgItemMessageW(dialog, kCheck, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(SetDlgItemTextW(dialog, kText, u"Changed"));
  EXPECT_EQ(windowText(GetDlgItem(dialog, kText)), u"Changed");
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, kText)), kText);
  EXPECT_EQ(GetDlgItem(dialog, 12345), nullptr);
  DestroyWindow(dialog);
}

}  // namespace
