// The taskbar's buttons for the programs' windows: which windows get one, in which order,
// where they go, and what a press on one does.
#include <ce/windows_host.h>

#include "gwes_fixture.h"

namespace {

class TaskbarButtonsTest : public GwesTest {
 protected:
  void SetUp() override {
    GwesTest::SetUp();
    ce::windows::startShell(true);
    registerClass(u"GwesPlain", DefWindowProcW);
  }
  void TearDown() override {
    for (HWND w : made) DestroyWindow(w);
    ce::windows::stopShell();
    GwesTest::TearDown();
  }
  HWND make(const char16_t* title, DWORD style, HWND owner = nullptr) {
    HWND w = CreateWindowExW(0, u"GwesPlain", title, style, 0, 0, 200, 120, owner, nullptr, nullptr,
                             nullptr);
    made.push_back(w);
    return w;
  }
  static std::vector<std::u16string> titles() {
    std::vector<std::u16string> out;
    for (const auto& b : ce::windows::taskbarButtons()) out.push_back(b.title);
    return out;
  }
  // The buttons follow once the shell's thread has looked: device time passes only then.
  static bool showing(const std::vector<std::u16string>& expected) {
    return waitFor([&] { return titles() == expected; });
  }
  static RECT taskbarRect() {
    RECT r{};
    GetWindowRect(FindWindowW(u"HHTaskBar", nullptr), &r);
    return r;
  }
  std::vector<HWND> made;
};

constexpr DWORD kCaptioned = WS_POPUP | WS_CAPTION | WS_VISIBLE;

// Two windows alike, exactly on top of each other, are two buttons; the one that goes takes
// its button with it, the other keeps its place.
TEST_F(TaskbarButtonsTest, OnePerCaptionedWindowInTheOrderTheyCame) {
  HWND first = make(u"Twin", kCaptioned);
  make(u"Twin", kCaptioned);
  make(u"Third", kCaptioned);
  EXPECT_TRUE(showing({u"Twin", u"Twin", u"Third"}));
  DestroyWindow(first);
  EXPECT_TRUE(showing({u"Twin", u"Third"}));
}

struct NoButton {
  const char* name;
  DWORD style;
  bool owned;
};

void PrintTo(const NoButton& c, std::ostream* os) {
  *os << c.name;
}

class TaskbarWithoutButton : public TaskbarButtonsTest,
                             public ::testing::WithParamInterface<NoButton> {};

TEST_P(TaskbarWithoutButton, ForAWindowThatIsNoProgramsOwn) {
  HWND owner = make(u"Owner", kCaptioned);
  make(u"Other", GetParam().style, GetParam().owned ? owner : nullptr);
  EXPECT_TRUE(showing({u"Owner"}));
  Sleep(300);  // and it stays so
  EXPECT_EQ(titles(), std::vector<std::u16string>{u"Owner"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, TaskbarWithoutButton,
                         ::testing::Values(NoButton{"Hidden", WS_POPUP | WS_CAPTION, false},
                                           NoButton{"WithoutCaption", WS_POPUP | WS_VISIBLE, false},
                                           NoButton{"Owned", kCaptioned, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskbarButtonsTest, HidingAndShowingTakeAndGiveTheButton) {
  HWND w = make(u"Shy", kCaptioned);
  EXPECT_TRUE(showing({u"Shy"}));
  ShowWindow(w, SW_HIDE);
  EXPECT_TRUE(showing({}));
  ShowWindow(w, SW_SHOW);
  EXPECT_TRUE(showing({u"Shy"}));
}

// A press on a button brings its window in front of the one that covered it.
TEST_F(TaskbarButtonsTest, APressBringsItsWindowToTheFront) {
  HWND under = make(u"Under", kCaptioned);
  HWND over = make(u"Over", kCaptioned);
  ASSERT_TRUE(showing({u"Under", u"Over"}));
  EXPECT_EQ(GetForegroundWindow(), over);
  const RECT b = ce::windows::taskbarButtons().at(0).rect;
  click(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
  EXPECT_TRUE(waitFor([&] { return GetForegroundWindow() == under; }));
  std::optional<ce::windows::Info> top;
  for (const auto& w : ce::windows::list())
    if (!w.parent && (w.hwnd == under || w.hwnd == over)) {
      top = w;
      break;
    }
  ASSERT_TRUE(top);
  EXPECT_EQ(top->hwnd, under) << "in front";
}

// However many, they stay on the taskbar between Start and the clock, and get narrower.
TEST_F(TaskbarButtonsTest, ManyShareTheRoomBetweenStartAndTheClock) {
  std::vector<std::u16string> expected;
  for (int i = 0; i < 12; ++i) {
    make(u"Window", kCaptioned);
    expected.push_back(u"Window");
  }
  ASSERT_TRUE(showing(expected));
  const RECT bar = taskbarRect();
  RECT start{};
  GetWindowRect(GetDlgItem(FindWindowW(u"HHTaskBar", nullptr), 1), &start);
  LONG right = start.right;
  for (const auto& b : ce::windows::taskbarButtons()) {
    EXPECT_GT(b.rect.left, right) << "left to right, apart";
    EXPECT_GE(b.rect.top, bar.top);
    EXPECT_LE(b.rect.bottom, bar.bottom);
    right = b.rect.right;
  }
  EXPECT_LE(right, bar.right - 54) << "clear of the clock";
}

}  // namespace
