// The taskbar's Start menu: it lists the image's programs, starts the one clicked and closes
// without starting anything on Esc or a click elsewhere, all through the pointer and keys.
#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include <ce/image.h>
#include <ce/live_counts.h>
#include <ce/scheduler.h>
#include <ce/screen.h>
#include <ce/trace.h>
#include <ce/windows_host.h>

#include "gwes/window_store.h"
#include "gwes_fixture.h"

namespace {

constexpr char16_t kProgramTitle[] = u"Gwes Test";  // the test program's dialog

// One report from the shell that a program was started, with the thread that made the report, so a
// test can compare it with the taskbar's.
struct StartedRun {
  std::u16string cePath;
  std::thread::id thread;
};

// Runs the shell over an image directory that is still empty. Tests put files in afterwards and
// then open the menu, which therefore has to show the image as it is at that moment. An observer
// collects the programs started from the menu in runs, so a test can also prove that nothing was
// started.
class StartMenuTest : public GwesTest {
 protected:
  void SetUp() override {
    GwesTest::SetUp();
    // Taken before the shell starts but compared while it is running, so these comparisons rely on
    // the shell's own thread not being part of this count.
    threads = ce::live::count("threads");
    root = tempDir() / "image";
    std::filesystem::create_directories(root);
    ce::image::setRoot(root);
    ce::windows::startShell(true);
    // The observer writes to members of this fixture. The function returned here removes it and
    // has to be called before the fixture goes away.
    stopObserving = ce::windows::observeStartMenuRuns([this](const std::u16string& cePath) {
      std::lock_guard lock(runsMutex);
      runs.push_back(StartedRun{cePath, std::this_thread::get_id()});
    });
    ce::trace::clear();
  }
  void TearDown() override {
    // First of all, so that the shell cannot report to a fixture that is being taken down.
    stopObserving();
    ce::windows::stopShell();
    GwesTest::TearDown();
  }

  // The test program under this path of the image.
  void addProgram(const std::string& relative) {
    std::filesystem::create_directories((root / relative).parent_path());
    std::filesystem::copy_file(GWES_TEST_PROGRAM, root / relative);
  }
  // The content does not have to be a module: the menu lists files by name, and only starting one
  // loads it. The temporary stream is closed at the end of its statement, so the file is complete
  // on return.
  void addFile(const std::string& relative, const std::string& content) {
    std::filesystem::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << content;
  }

  void clickButton(std::u16string_view text) {
    auto p = ce::windows::buttonCenter(text);
    ASSERT_TRUE(p) << "no button " << std::string(text.begin(), text.end());
    click(*p);
  }
  // A click as the person at the device (or a scenario) makes it: from above every thread
  // of the device, so that the press and the release have both reached their windows before
  // the shell handles the press.
  static void personClick(std::u16string_view text) {
    auto p = ce::windows::buttonCenter(text);
    ASSERT_TRUE(p) << "no button " << std::string(text.begin(), text.end());
    // The lambda uses the local p by reference, so the thread must have ended when person goes out
    // of scope here.
    ce::sched::ServiceThread person("person", ce::sched::kHardwarePriority, [&] { click(*p); });
  }
  static HWND menu() { return FindWindowW(u"StartMenu", nullptr); }
  // A menu that does not open is recorded as a failure, but the function still returns, with null
  // if there is no window. Callers that use the handle assert it first.
  HWND openMenu() {
    personClick(u"Start");
    EXPECT_TRUE(waitFor([] { return IsWindowVisible(menu()) != 0; }));
    return menu();
  }
  // Waits for the window to be destroyed; a menu that was merely hidden would still be found.
  static bool menuGone() {
    return waitFor([] { return menu() == nullptr; });
  }
  // Let whatever the input started happen: device time passes only once nothing is ready.
  static void settle() {
    // For expectations that something did not happen. These cannot be waited for, since they
    // already hold before the input has had any effect.
    ce::windows::waitInputProcessed();
    Sleep(200);
  }

  // Returns a copy of the first match, taken at the time of the call; its rectangle does not
  // follow later moves.
  static std::optional<ce::windows::Info> window(std::u16string_view cls) {
    for (auto& w : ce::windows::list())
      if (w.className == cls) return w;
    return std::nullopt;
  }
  // The menu's items top down.
  static std::vector<ce::windows::Info> items(HWND menu) {
    std::vector<ce::windows::Info> out;
    for (auto& w : ce::windows::list())
      if (w.parent == menu) out.push_back(w);
    // Sorted by the top edge alone. In a menu of several columns, items side by side have equal
    // tops and no fixed order, so tests that rely on the order use a single column.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.rect.top < b.rect.top; });
    return out;
  }
  static std::vector<std::u16string> itemTexts(HWND menu) {
    std::vector<std::u16string> out;
    for (auto& item : items(menu)) out.push_back(item.title);
    return out;
  }
  // The Start button is the taskbar's child with control id 1. Without a taskbar the result is
  // null.
  static HWND startButton() {
    auto taskbar = window(u"HHTaskBar");
    return taskbar ? GetDlgItem(taskbar->hwnd, 1) : nullptr;
  }
  static bool startPushed() { return SendMessageW(startButton(), BM_GETSTATE, 0, 0) & BST_PUSHED; }

  // Closes the test program's dialog and waits for its thread to end.
  void closeProgram() {
    PostMessageW(FindWindowW(nullptr, kProgramTitle), WM_CLOSE, 0, 0);
    // The thread count is back at its old value only when the program's thread has ended, which is
    // later than the closing of its window.
    EXPECT_TRUE(waitFor([&] { return ce::live::count("threads") == threads; }));
  }

  std::filesystem::path root;
  int64_t threads = 0;
  // Told on the shell's thread; on the real clock it runs beside the test's.
  std::mutex runsMutex;
  std::vector<StartedRun> runs;
  // Hands out a copy, so a test can look at the runs without holding the mutex the shell's thread
  // needs for adding one.
  std::vector<StartedRun> runsSoFar() {
    std::lock_guard lock(runsMutex);
    return runs;
  }
  std::function<void()> stopObserving;
};

TEST_F(StartMenuTest, ListsTheImagesProgramsAboveTheStartButton) {
  addProgram("Apps/GwesTest.exe");
  addFile("Zeta.exe", "");
  addFile("Deep/er/Alpha.EXE", "");
  addFile("One/Tool.exe", "");
  addFile("Two/Tool.exe", "");
  addFile("Apps/readme.txt", "");
  addFile("Apps/Library.dll", "");
  HWND m = openMenu();
  ASSERT_TRUE(m);
  // Folders are searched to any depth used here and the extension matches in either case, as
  // Alpha.EXE shows. The text file and the DLL are left out. The two files called Tool.exe get
  // their folder in front to tell them apart, while unique names stand alone.
  std::vector<std::u16string> expected{u"Alpha.EXE", u"GwesTest.exe", u"One\\Tool.exe",
                                       u"Two\\Tool.exe", u"Zeta.exe"};
  EXPECT_EQ(itemTexts(m), expected);

  auto all = ce::windows::list();
  auto at = [&](std::u16string_view cls) {
    // The window list runs from the top of the Z order down, so a smaller position in it means a
    // window further in front. The searches must all use the one snapshot for their iterators to
    // be comparable.
    return std::find_if(all.begin(), all.end(), [&](auto& w) { return w.className == cls; });
  };
  ASSERT_NE(at(u"StartMenu"), all.end());
  ASSERT_NE(at(u"HHTaskBar"), all.end());
  EXPECT_LT(at(u"StartMenu"), at(u"HHTaskBar")) << "the menu is above the taskbar";
  RECT menuRect = at(u"StartMenu")->rect, taskbarRect = at(u"HHTaskBar")->rect, start;
  GetWindowRect(startButton(), &start);
  EXPECT_EQ(menuRect.bottom, taskbarRect.top) << "it grows upward from the taskbar";
  EXPECT_EQ(menuRect.left, start.left) << "from the Start button's left edge";
  EXPECT_TRUE(startPushed()) << "Start shows the menu is open";
  // Each item is found by its text where a click reaches it.
  for (auto& item : items(m)) {
    auto centre = ce::windows::buttonCenter(item.title);
    ASSERT_TRUE(centre);
    EXPECT_GE(centre->y, item.rect.top);
    EXPECT_LT(centre->y, item.rect.bottom);
  }
  std::string error;
  ASSERT_TRUE(ce::windows::pressKey("Esc", error));
  EXPECT_TRUE(menuGone());
}

TEST_F(StartMenuTest, ClickingAnItemStartsItsProgramAndClosesTheMenu) {
  // The menu shows just the file name, while the observer must get the full device path, with its
  // folders, the space and the leading backslash.
  addProgram("Storage Card/Setup/GwesTest.exe");
  addFile("Other.exe", "");
  openMenu();
  clickButton(u"GwesTest.exe");
  ASSERT_TRUE(waitFor([] { return FindWindowW(nullptr, kProgramTitle) != nullptr; }));
  EXPECT_TRUE(menuGone());
  // Told once the program's thread is started, which may already have shown its window.
  ASSERT_TRUE(waitFor([&] { return !runsSoFar().empty(); }));
  const std::vector<StartedRun> told = runsSoFar();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].cePath, u"\\Storage Card\\Setup\\GwesTest.exe");
  {
    // Looked up before the lock is taken, so that the window list is not asked for while this
    // thread holds the store's mutex. findLocked and the queue it leads to are then read under the
    // lock.
    HWND taskbarWindow = window(u"HHTaskBar")->hwnd;
    std::lock_guard lock(ce::gwes::store().mutex);
    ce::gwes::Window* taskbar = ce::gwes::findLocked(taskbarWindow);
    ASSERT_TRUE(taskbar);
    EXPECT_EQ(told[0].thread, taskbar->queue->thread) << "observers are told on the shell's thread";
  }
  EXPECT_FALSE(startPushed());
  closeProgram();
}

TEST_F(StartMenuTest, ARemovedObserverIsNotToldAnyMore) {
  addProgram("GwesTest.exe");
  std::mutex seenMutex;
  std::vector<std::u16string> seenByOther;
  auto seenSoFar = [&] {
    std::lock_guard lock(seenMutex);
    return seenByOther;
  };
  auto stopOther = ce::windows::observeStartMenuRuns([&](const std::u16string& cePath) {
    std::lock_guard lock(seenMutex);
    seenByOther.push_back(cePath);
  });
  stopObserving();
  stopObserving = [] {};
  openMenu();
  clickButton(u"GwesTest.exe");
  ASSERT_TRUE(waitFor([] { return FindWindowW(nullptr, kProgramTitle) != nullptr; }));
  // The observers are told once the program's thread is started, so its window may come
  // first: wait for the observer still there, told in the same round as the removed one.
  ASSERT_TRUE(waitFor([&] { return !seenSoFar().empty(); }));
  stopOther();
  EXPECT_TRUE(runsSoFar().empty());
  EXPECT_EQ(seenSoFar(), std::vector<std::u16string>{u"\\GwesTest.exe"});
  closeProgram();
}

enum class Close { Escape, ClickOnTheDesktop, ClickOnStartAgain };

// Runs the same checks for several ways of closing the menu, on top of the fixture with the
// running shell.
class StartMenuCloseTest : public StartMenuTest, public ::testing::WithParamInterface<Close> {};

TEST_P(StartMenuCloseTest, ClosesWithoutStartingAnythingAndGivesTheKeyboardBack) {
  addProgram("GwesTest.exe");
  registerClass(u"GwesFocus", DefWindowProcW);
  // A window at x 300 to 399 and y 100 to 149, clear of the point (500, 300) clicked below, so
  // that the click reaches the desktop and not this window.
  HWND focused = CreateWindowExW(0, u"GwesFocus", u"Focus", WS_POPUP | WS_VISIBLE, 300, 100, 100,
                                 50, nullptr, nullptr, nullptr, nullptr);
  SetFocus(focused);
  HWND m = openMenu();
  ASSERT_TRUE(m);
  EXPECT_EQ(GetFocus(), m) << "the menu takes the keys while it is open";
  std::string error;
  switch (GetParam()) {
    case Close::Escape:
      ASSERT_TRUE(ce::windows::pressKey("Esc", error));
      break;
    case Close::ClickOnTheDesktop:
      click(POINT{500, 300});
      break;
    case Close::ClickOnStartAgain:
      // The hard case: the press on Start closes the open menu, and the same click must not open
      // it again.
      clickButton(u"Start");
      break;
  }
  EXPECT_TRUE(menuGone());
  // The menu has been gone once by now. The pause gives a menu opened again by the rest of the
  // click time to appear before the checks that follow.
  settle();
  EXPECT_EQ(menu(), nullptr) << "and it stays closed";
  EXPECT_EQ(GetFocus(), focused);
  EXPECT_FALSE(startPushed());
  EXPECT_TRUE(runsSoFar().empty());
  EXPECT_EQ(FindWindowW(nullptr, kProgramTitle), nullptr);
  // No thread was added either, so not even a program without a window was started.
  EXPECT_EQ(ce::live::count("threads"), threads);
  DestroyWindow(focused);
}

INSTANTIATE_TEST_SUITE_P(Ways, StartMenuCloseTest,
                         ::testing::Values(Close::Escape, Close::ClickOnTheDesktop,
                                           Close::ClickOnStartAgain));

TEST_F(StartMenuTest, AnImageWithoutProgramsSaysSo) {
  addFile("Storage Card/readme.txt", "");
  HWND m = openMenu();
  ASSERT_TRUE(m);
  EXPECT_EQ(itemTexts(m), std::vector<std::u16string>{u"No programs"});
  // The note is a child of the menu like a program's item, but disabled, so a click on it cannot
  // choose anything.
  HWND note = items(m).at(0).hwnd;
  EXPECT_FALSE(IsWindowEnabled(note));
  clickButton(u"No programs");
  // Nothing is expected to change, so there is no condition to wait for.
  settle();
  EXPECT_EQ(menu(), m) << "a click on the note leaves the menu open";
  EXPECT_TRUE(runsSoFar().empty());
  std::string error;
  ASSERT_TRUE(ce::windows::pressKey("Esc", error));
  EXPECT_TRUE(menuGone());
}

TEST_F(StartMenuTest, AProgramThatCannotStartShowsWhyInAMessageBox) {
  // The name alone puts the file in the menu; that it is no module comes out only when the loader
  // reads it.
  addFile("Broken.exe", "not a module");
  openMenu();
  clickButton(u"Broken.exe");
  ASSERT_TRUE(waitFor([] { return ce::windows::messageBoxText().has_value(); }));
  EXPECT_TRUE(menuGone());
  std::u16string text = *ce::windows::messageBoxText();
  // Only the start of the text is compared: the path and the fixed words. What follows is the
  // loader's own reason.
  EXPECT_TRUE(text.starts_with(u"\\Broken.exe: cannot load: "))
      << std::string(text.begin(), text.end());
  EXPECT_TRUE(ce::trace::contains("caption=\"Start\""));
  // Observers hear of programs that were started, so a failed start must not be reported.
  EXPECT_TRUE(runsSoFar().empty());
  clickButton(u"OK");
  EXPECT_TRUE(waitFor([] { return !ce::windows::messageBoxText().has_value(); }));
}

TEST_F(StartMenuTest, TheItemUnderThePointerIsHighlighted) {
  addFile("A.exe", "");
  addFile("B.exe", "");
  HWND m = openMenu();
  ASSERT_TRUE(m);
  auto both = items(m);
  ASSERT_EQ(both.size(), 2u);
  // Samples the background two pixels inside the item's top left corner, grey when plain and dark
  // blue when highlighted.
  auto face = [](const ce::windows::Info& item) {
    return ce::screen::pixel(item.rect.left + 2, item.rect.top + 2);
  };
  // Both items must have been painted plain first; otherwise the next wait could not tell a
  // highlight that came with the pointer from one that was there before.
  EXPECT_TRUE(waitFor([&] { return face(both[0]) == 0xC0C0C0 && face(both[1]) == 0xC0C0C0; }));
  mouse(MOUSEEVENTF_MOVE, POINT{both[0].rect.left + 10, both[0].rect.top + 5});
  EXPECT_TRUE(waitFor([&] { return face(both[0]) == 0x000080; }));
  std::string error;
  EXPECT_TRUE(ce::screen::writePng(tempDir() / "start_menu.png", error)) << error;
  mouse(MOUSEEVENTF_MOVE, POINT{both[1].rect.left + 10, both[1].rect.top + 5});
  // Both pixels are checked in one condition, since the highlight must leave the first item as
  // well as reach the second.
  EXPECT_TRUE(waitFor([&] { return face(both[1]) == 0x000080 && face(both[0]) == 0xC0C0C0; }));
  ASSERT_TRUE(ce::windows::pressKey("Esc", error));
  EXPECT_TRUE(menuGone());
}

struct ManyPrograms {
  int width, height;
  int programs;
  int columns;  // that the menu takes
};

// Found by GoogleTest through the argument's type, so it has to stay in the namespace of
// ManyPrograms. It makes failures name the case instead of printing its bytes.
void PrintTo(const ManyPrograms& c, std::ostream* os) {
  *os << c.programs << " programs on " << c.width << "x" << c.height;
}

class StartMenuManyTest : public StartMenuTest, public ::testing::WithParamInterface<ManyPrograms> {
 protected:
  void SetUp() override {
    StartMenuTest::SetUp();
    // The base class has already started a shell on the earlier screen. It is stopped while the
    // screen gets its new size and started again, so that the taskbar is laid out for that size.
    ce::windows::stopShell();
    ce::screen::init(GetParam().width, GetParam().height);
    ce::windows::startShell(true);
  }
};

// More programs than fit above the taskbar go on in columns: the taskbar stays uncovered,
// the menu stays on the screen, and the last item is clicked like the first.
TEST_P(StartMenuManyTest, TakesColumnsAndLeavesTheTaskbar) {
  const ManyPrograms& c = GetParam();
  // One fewer than asked for, because Zed.exe makes up the number. Counting from 100 keeps the
  // numbers at three digits, so the names sort in the order they are made: A100.exe to A158.exe
  // for 60 programs.
  for (int i = 0; i < c.programs - 1; ++i) addFile("Many/A" + std::to_string(100 + i) + ".exe", "");
  addProgram("Zed.exe");  // the last item, in the last column
  HWND m = openMenu();
  ASSERT_TRUE(m);
  RECT menuRect = window(u"StartMenu")->rect, bar = window(u"HHTaskBar")->rect;
  EXPECT_EQ(menuRect.bottom, bar.top) << "on the taskbar's top edge, never over it";
  EXPECT_GE(menuRect.top, 0);
  EXPECT_GE(menuRect.left, 0);
  EXPECT_LE(menuRect.right, c.width);
  std::vector<ce::windows::Info> all = items(m);
  ASSERT_EQ(static_cast<int>(all.size()), c.programs);
  // Items in one column share a left edge, so the number of different left edges is the number of
  // columns.
  std::set<LONG> lefts;
  for (const ce::windows::Info& item : all) {
    lefts.insert(item.rect.left);
    EXPECT_GE(item.rect.top, menuRect.top);
    EXPECT_LE(item.rect.bottom, menuRect.bottom);
    EXPECT_GE(item.rect.left, menuRect.left);
    EXPECT_LE(item.rect.right, menuRect.right);
    EXPECT_TRUE(ce::windows::buttonCenter(item.title)) << "unreachable";
  }
  EXPECT_EQ(static_cast<int>(lefts.size()), c.columns);
  clickButton(u"Zed.exe");
  ASSERT_TRUE(waitFor([] { return FindWindowW(nullptr, kProgramTitle) != nullptr; }));
  EXPECT_TRUE(menuGone());
  closeProgram();
}

// 22 and 23 programs lie on either side of the limit on a 640x480 screen: 22 fill one column and
// the next one opens a second. 60 then take three, as 22 + 22 + 16. The small screen holds fewer
// rows and needs four columns for 40.
INSTANTIATE_TEST_SUITE_P(Screens, StartMenuManyTest,
                         ::testing::Values(ManyPrograms{640, 480, 22, 1},
                                           ManyPrograms{640, 480, 23, 2},
                                           ManyPrograms{640, 480, 60, 3},
                                           ManyPrograms{320, 240, 40, 4}));

// The taskbar comes back without a repaint of its own (as the utility puts it back after a
// full-screen window): Start is drawn again all the same.
TEST_F(StartMenuTest, TheStartButtonComesBackWithTheTaskbar) {
  // The cover is black over the whole screen, so a pixel of value 0 shows that the taskbar is gone
  // from that place and the window beneath has been painted there.
  registerClass(u"GwesBlack", DefWindowProcW, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HWND cover = CreateWindowExW(0, u"GwesBlack", u"Cover", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                               nullptr, nullptr, nullptr, nullptr);
  HWND taskbar = window(u"HHTaskBar")->hwnd;
  RECT bar, start;
  GetWindowRect(taskbar, &bar);
  GetWindowRect(startButton(), &start);
  POINT startEdge{start.left + 10, start.top};  // the white top of its raised edge
  // Pumps messages while it waits, because the cover belongs to this thread and can repaint what
  // the taskbar uncovers only when its messages are handled.
  ASSERT_TRUE(pumpUntil([&] { return ce::screen::pixel(startEdge.x, startEdge.y) == 0xFFFFFF; }));
  MoveWindow(taskbar, 0, 0, 0, 0, FALSE);
  ASSERT_TRUE(pumpUntil([&] { return ce::screen::pixel(startEdge.x, startEdge.y) == 0; }));
  // Back to the rectangle saved above, again with FALSE, so the taskbar is not asked to repaint by
  // this call. The two waits that follow check the button's edge and the bar's own face
  // separately.
  MoveWindow(taskbar, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top, FALSE);
  EXPECT_TRUE(pumpUntil([&] { return ce::screen::pixel(startEdge.x, startEdge.y) == 0xFFFFFF; }));
  EXPECT_TRUE(pumpUntil([&] { return ce::screen::pixel(320, bar.top + 10) == 0xC0C0C0; }));
  DestroyWindow(cover);
}

}  // namespace
