// Pointer and keyboard input: the trace, the messages the input thread makes and where
// they go, buttons and their clicks.
#include <vector>

#include <ce/trace.h>
#include <ce/windows_host.h>

#include "gwes_fixture.h"

namespace {

// One input message as the window got it. x and y are the halves of lParam, so they are a position
// only for pointer messages.
struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  int x, y;
  bool operator==(const Seen&) const = default;
};
// Filled by RecordingProc while the test's own thread dispatches, so it needs no lock, and nothing
// appears in it before a test pumps.
std::vector<Seen> gSeen;

// Leaves out painting, activation and the like, so that tests can compare the exact number of
// messages.
bool isInput(UINT m) {
  return (m >= WM_MOUSEMOVE && m <= WM_RBUTTONUP) || (m >= WM_KEYDOWN && m <= WM_SYSCHAR) ||
         m == WM_COMMAND;
}

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The signed casts keep positions left of or above the window negative, as they occur under
  // capture.
  if (isInput(message))
    gSeen.push_back(Seen{hwnd, message, wParam, static_cast<SHORT>(LOWORD(lParam)),
                         static_cast<SHORT>(HIWORD(lParam))});
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class InputTest : public GwesTest {
 protected:
  void SetUp() override {
    GwesTest::SetUp();
    registerClass(u"GwesRecording", RecordingProc);
    // A popup without a border, so client coordinates are screen coordinates minus 100.
    window = CreateWindowExW(0, u"GwesRecording", u"Input", WS_POPUP | WS_VISIBLE, 100, 100, 200,
                             200, nullptr, nullptr, nullptr, nullptr);
    // Messages caused by the creation are dispatched and then forgotten, so each test starts with
    // an empty record.
    pumpPending();
    gSeen.clear();
  }
  void TearDown() override {
    // Some tests end with the left button down. Were it still down, the next test's press would be
    // no transition and would give no WM_LBUTTONDOWN.
    mouse(MOUSEEVENTF_LEFTUP, POINT{0, 0});
    DestroyWindow(window);
    GwesTest::TearDown();
  }
  // `r` holds edges in the client coordinates of `window`. For a child window the menu argument
  // carries the control id.
  HWND child(const char16_t* cls, DWORD style, RECT r, int id) {
    return CreateWindowExW(0, cls, u"Child", WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, window,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }
  HWND window = nullptr;
};

TEST_F(InputTest, EveryPointerEventIsTracedAndObserved) {
  ce::trace::clear();
  std::vector<std::tuple<DWORD, int, int>> observed;
  auto stop = ce::windows::observePointer(
      [&](DWORD flags, int x, int y) { observed.emplace_back(flags, x, y); });
  // The trace keeps the raw arguments while the observer gets pixels: 4096 * 640 / 65536 = 40 and
  // 8192 * 480 / 65536 = 60. The largest value used, 65520, rounds down to 639 and 479 and so
  // stays on the screen.
  mouse_event(0x8002, 4096, 8192, 0, 0);
  mouse_event(0x8003, 4096, 8192, 0, 0);
  mouse_event(0x8004, 65520, 65520, 0, 0);
  stop();
  // Sent after the observer is removed: it must still be in the trace but not in `observed`.
  mouse_event(0x8005, 0, 0, 0, 0);
  std::vector<std::string> lines;
  for (const auto& l : ce::trace::lines())
    if (l.kind == "pointer") lines.push_back(l.text);
  std::vector<std::string> expected{"mouse_event 0x8002 4096 8192", "mouse_event 0x8003 4096 8192",
                                    "mouse_event 0x8004 65520 65520", "mouse_event 0x8005 0 0"};
  EXPECT_EQ(lines, expected);
  std::vector<std::tuple<DWORD, int, int>> expectedObserved{
      {0x8002, 40, 60}, {0x8003, 40, 60}, {0x8004, 639, 479}};
  EXPECT_EQ(observed, expectedObserved);
}

// The flags in upper-case hexadecimal without leading zeros, the coordinates in decimal, as
// the caller gave them.
TEST_F(InputTest, ThePointerLineSpellsTheFlagsInHexAndTheCoordinatesInDecimal) {
  struct Case {
    DWORD flags, dx, dy;
    const char* line;
  };
  const Case cases[] = {
      {0x0, 0, 0, "mouse_event 0x0 0 0"},
      {0x10, 7, 10, "mouse_event 0x10 7 10"},
      {0x800A, 65535, 1, "mouse_event 0x800A 65535 1"},
      {0xFFFFFFFF, 4294967295u, 4294967295u, "mouse_event 0xFFFFFFFF 4294967295 4294967295"},
  };
  for (const Case& c : cases) {
    ce::trace::clear();
    mouse_event(c.flags, c.dx, c.dy, 0, 0);
    std::vector<std::string> lines;
    for (const auto& l : ce::trace::lines())
      if (l.kind == "pointer") lines.push_back(l.text);
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
  }
}

// Six events make three messages. Repeating a state at the same point adds nothing, a button
// already down gives a move instead of a second press, and the release carries its own position
// without a move before it.
TEST_F(InputTest, ButtonTransitionsAndMovesBecomeMessagesInClientCoordinates) {
  mouse(MOUSEEVENTF_LEFTDOWN, POINT{150, 160});
  mouse(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE, POINT{150, 160});
  mouse(MOUSEEVENTF_LEFTDOWN, POINT{170, 165});
  mouse(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE, POINT{170, 165});
  mouse(MOUSEEVENTF_LEFTUP, POINT{171, 166});
  mouse(MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE, POINT{171, 166});
  pumpPending();
  std::vector<Seen> expected{{window, WM_LBUTTONDOWN, MK_LBUTTON, 50, 60},
                             {window, WM_MOUSEMOVE, MK_LBUTTON, 70, 65},
                             {window, WM_LBUTTONUP, 0, 71, 66}};
  EXPECT_EQ(gSeen, expected);
}

// Both keys are up again before anything is dispatched, so the flags must come from the moment of
// the press and not from the moment the message is read.
TEST_F(InputTest, ShiftAndControlAddTheirFlags) {
  keybd_event(VK_SHIFT, 0, 0, 0);
  keybd_event(VK_CONTROL, 0, 0, 0);
  mouse(MOUSEEVENTF_LEFTDOWN, POINT{110, 110});
  keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
  keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  pumpPending();
  // The record also holds the key messages, so the press is searched for.
  auto down = std::find_if(gSeen.begin(), gSeen.end(),
                           [](const Seen& s) { return s.message == WM_LBUTTONDOWN; });
  ASSERT_NE(down, gSeen.end());
  EXPECT_EQ(down->wParam, static_cast<WPARAM>(MK_LBUTTON | MK_SHIFT | MK_CONTROL));
}

TEST_F(InputTest, TheCaptureTakesEverything) {
  SetCapture(window);
  // The point lies outside the window, whose corner is at 100, 100: 10 - 100 = -90 and 20 - 100 =
  // -80.
  mouse(MOUSEEVENTF_LEFTDOWN, POINT{10, 20});
  pumpPending();
  ReleaseCapture();
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0], (Seen{window, WM_LBUTTONDOWN, MK_LBUTTON, -90, -80}));
}

TEST_F(InputTest, TheDeepestEnabledChildGetsThePointer) {
  HWND enabled = child(u"GwesRecording", 0, RECT{0, 0, 50, 50}, 1);
  HWND disabled = child(u"GwesRecording", WS_DISABLED, RECT{60, 0, 110, 50}, 2);
  pumpPending();
  gSeen.clear();
  click(POINT{110, 110});
  // Over the disabled child, which covers 160 to 210 across the screen. The parent gets the click
  // in its own coordinates, 70 and 10.
  click(POINT{170, 110});
  pumpPending();
  // A press and a release for each click and no moves, so entries 0 and 2 are the presses.
  ASSERT_EQ(gSeen.size(), 4u);
  EXPECT_EQ(gSeen[0], (Seen{enabled, WM_LBUTTONDOWN, MK_LBUTTON, 10, 10}));
  EXPECT_EQ(gSeen[2], (Seen{window, WM_LBUTTONDOWN, MK_LBUTTON, 70, 10}))
      << "a disabled child leaves the pointer to its parent";
  (void)disabled;
}

TEST_F(InputTest, ButtonsClickOnReleaseInside) {
  // On the screen the button spans 110 to 190 across and 110 to 140 down. Its pointer messages go
  // to the BUTTON class's own procedure, so the record shows only the WM_COMMAND sent to the
  // parent.
  HWND button = child(u"BUTTON", BS_PUSHBUTTON, RECT{10, 10, 90, 40}, 77);
  pumpPending();
  gSeen.clear();
  // Pressed inside, released outside: no click, and the button held the capture.
  mouse(MOUSEEVENTF_LEFTDOWN, POINT{120, 120});
  mouse(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE, POINT{120, 120});
  // The button takes the capture when it handles the press, so the message must be dispatched
  // before GetCapture is asked.
  pumpPending();
  EXPECT_EQ(GetCapture(), button);
  mouse(MOUSEEVENTF_LEFTUP, POINT{250, 250});
  pumpPending();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(gSeen.empty());
  click(POINT{120, 120});
  pumpPending();
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].message, static_cast<UINT>(WM_COMMAND));
  // The id is in the low word and the notification code in the high one.
  EXPECT_EQ(gSeen[0].wParam, static_cast<WPARAM>(MAKEWPARAM(77, BN_CLICKED)));
}

TEST_F(InputTest, OnlyButtonsOnShowAreFoundByText) {
  child(u"BUTTON", BS_PUSHBUTTON, RECT{10, 10, 90, 40}, 1);
  SetWindowTextW(GetDlgItem(window, 1), u"Under");
  EXPECT_TRUE(ce::windows::buttonCenter(u"Under"));
  // The cover has exactly the window's rectangle, so no part of the button stays in view.
  HWND cover = CreateWindowExW(0, u"GwesRecording", u"Cover", WS_POPUP | WS_VISIBLE, 100, 100, 200,
                               200, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(ce::windows::buttonCenter(u"Under")) << "covered by another window";
  DestroyWindow(cover);
  auto centre = ce::windows::buttonCenter(u"Under");
  ASSERT_TRUE(centre);
  // The middle of the button on the screen: 100 + (10 + 90) / 2 = 150 and 100 + (10 + 40) / 2 =
  // 125.
  EXPECT_EQ(centre->x, 150);
  EXPECT_EQ(centre->y, 125);
}

// Key messages carry the virtual key, so "b" arrives as 'B' and only its WM_CHAR is lower case.
// With Alt held the same sequence comes as the WM_SYS messages. The characters are made by
// TranslateMessage inside pumpPending, and each must stand before the next key's message.
TEST_F(InputTest, KeysGoToTheFocusAndTranslateToCharacters) {
  std::string error;
  ASSERT_TRUE(ce::windows::pressKey("Shift+A", error));
  ASSERT_TRUE(ce::windows::pressKey("b", error));
  ASSERT_TRUE(ce::windows::pressKey("Alt+X", error));
  pumpPending();
  std::vector<std::pair<UINT, WPARAM>> got;
  for (const Seen& s : gSeen)
    if (s.message != WM_KEYUP && s.message != WM_SYSKEYUP) got.emplace_back(s.message, s.wParam);
  std::vector<std::pair<UINT, WPARAM>> expected{
      {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'A'},        {WM_CHAR, 'A'},       {WM_KEYDOWN, 'B'},
      {WM_CHAR, 'b'},         {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'X'}, {WM_SYSCHAR, 'x'}};
  EXPECT_EQ(got, expected);
  // An unknown modifier must be refused with a text in `error`.
  EXPECT_FALSE(ce::windows::pressKey("Hyper+Q", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
