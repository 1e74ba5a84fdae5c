// Classes, creation and destruction, handles, geometry, finding and stacking windows.
#include <vector>

#include <ce/live_counts.h>
#include <ce/trace.h>
#include <ce/windows_host.h>

#include "gwes_fixture.h"

namespace {

// Creations and destructions in the order LoggingProc received them, across all windows of its
// class. SetUp empties it, so entries never carry over from one test to the next.
std::vector<std::pair<HWND, UINT>> gLog;
// The structure of the latest WM_CREATE, kept because lParam is good only during the message. The
// copy is shallow: the strings and lpCreateParams still point at memory owned elsewhere.
CREATESTRUCTW gCreate;

LRESULT CALLBACK LoggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE || message == WM_DESTROY) gLog.emplace_back(hwnd, message);
  if (message == WM_CREATE) gCreate = *reinterpret_cast<CREATESTRUCTW*>(lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Answering WM_CREATE with -1 makes CreateWindowExW give up the window and return null.
LRESULT CALLBACK RefusingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) return -1;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The fixture adds no clean-up of its own, so each test destroys the windows it makes.
class WindowTest : public GwesTest {
 protected:
  void SetUp() override {
    GwesTest::SetUp();
    registerClass(u"GwesLogging", LoggingProc);
    registerClass(u"GwesRefusing", RefusingProc);
    gLog.clear();
  }
  // The rectangle holds screen edges, while CreateWindowExW wants a position and a size: the
  // default {10, 20, 210, 170} becomes a window 200 by 150 at (10, 20). The geometry tests count
  // on these numbers.
  HWND top(DWORD style = WS_VISIBLE, const char16_t* title = u"Top", RECT r = {10, 20, 210, 170}) {
    return CreateWindowExW(0, u"GwesLogging", title, style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  }
  // For a WS_CHILD window the menu argument carries the child's identifier, hence the cast of id.
  // The rectangle is relative to the parent's client area.
  HWND child(HWND parent, int id, RECT r = {5, 5, 55, 25}) {
    return CreateWindowExW(0, u"GwesLogging", u"child", WS_CHILD | WS_VISIBLE, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }
};

TEST_F(WindowTest, RegisteringAClassTwiceFails) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = LoggingProc;
  wc.lpszClassName = u"GwesTwice";
  EXPECT_NE(RegisterClassW(&wc), 0);
  // Cleared so that the code read after the next call can only come from that call.
  SetLastError(0);
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  wc.lpszClassName = u"button";
  EXPECT_EQ(RegisterClassW(&wc), 0) << "the built-in classes exist, whatever the case";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
}

TEST_F(WindowTest, CreateSendsCreateStructAndMinusOneRefuses) {
  // Counts are compared with this starting value, not with zero, so windows that exist before the
  // test do not matter.
  int before = static_cast<int>(ce::live::count("windows"));
  int param = 5;
  HWND w = CreateWindowExW(0, u"GwesLogging", u"Made", WS_POPUP, 1, 2, 30, 40, nullptr, nullptr,
                           nullptr, &param);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(gCreate.lpCreateParams, &param);
  EXPECT_EQ(gCreate.cx, 30);
  EXPECT_EQ(gCreate.cy, 40);
  EXPECT_EQ(std::u16string(gCreate.lpszName), u"Made");
  EXPECT_EQ(ce::live::count("windows"), before + 1);

  // The window gets as far as its WM_CREATE before it is refused, so the unchanged count below
  // shows that the half-made window was taken away again.
  EXPECT_EQ(CreateWindowExW(0, u"GwesRefusing", u"No", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            nullptr, nullptr),
            nullptr);
  EXPECT_EQ(ce::live::count("windows"), before + 1);
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"No", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_EQ(ce::live::count("windows"), before);
}

// The windows form a chain, parent, a, b, with a timer at either end, so the clean-up has to reach
// grandchildren and not just direct children.
TEST_F(WindowTest, DestroyTakesChildrenAndTheirTimers) {
  int windows = static_cast<int>(ce::live::count("windows"));
  int timers = static_cast<int>(ce::live::count("timers"));
  HWND parent = top();
  HWND a = child(parent, 1);
  HWND b = child(a, 2);
  SetTimer(parent, 7, 100, nullptr);
  SetTimer(b, 8, 100, nullptr);
  EXPECT_EQ(ce::live::count("timers"), timers + 2);
  // Drops the three WM_CREATE entries, leaving only what the destruction logs.
  gLog.clear();
  ASSERT_TRUE(DestroyWindow(parent));
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));
  // WM_DESTROY goes from the top down: a window hears of it before its children do.
  std::vector<std::pair<HWND, UINT>> expected{
      {parent, WM_DESTROY}, {a, WM_DESTROY}, {b, WM_DESTROY}};
  EXPECT_EQ(gLog, expected);
  EXPECT_EQ(ce::live::count("windows"), windows);
  EXPECT_EQ(ce::live::count("timers"), timers);
  // The timer went with its window, so there is nothing left to kill.
  EXPECT_FALSE(KillTimer(b, 8));
}

TEST_F(WindowTest, TopLevelWindowsAreTraced) {
  ce::trace::clear();
  HWND w = top(WS_VISIBLE, u"Traced");
  // The child has the same class but the title "child". A line for it would make the exact
  // comparison below fail, which is how the test shows that only top-level windows are traced.
  child(w, 3);
  DestroyWindow(w);
  std::vector<std::string> lines;
  for (const auto& line : ce::trace::lines())
    if (line.kind == "window") lines.push_back(line.text);
  std::vector<std::string> expected{"created class=\"GwesLogging\" title=\"Traced\"",
                                    "destroyed class=\"GwesLogging\" title=\"Traced\""};
  EXPECT_EQ(lines, expected);
}

// Each call is wrapped to yield true on success, so functions that return BOOL, a count, a timer
// id or a DC go through one loop. All must fail on a handle whose window is destroyed.
TEST_F(WindowTest, HandlesAreChecked) {
  HWND gone = top();
  DestroyWindow(gone);
  RECT r;
  WCHAR text[8];
  struct Call {
    const char* name;
    std::function<bool()> call;
  };
  std::vector<Call> calls{
      {"GetWindowRect", [&] { return GetWindowRect(gone, &r) != 0; }},
      {"GetClientRect", [&] { return GetClientRect(gone, &r) != 0; }},
      {"ShowWindow", [&] { return ShowWindow(gone, SW_SHOW) != 0; }},
      {"SetWindowPos", [&] { return SetWindowPos(gone, nullptr, 0, 0, 1, 1, 0) != 0; }},
      {"DestroyWindow", [&] { return DestroyWindow(gone) != 0; }},
      {"PostMessageW", [&] { return PostMessageW(gone, WM_USER, 0, 0) != 0; }},
      {"SetTimer", [&] { return SetTimer(gone, 1, 10, nullptr) != 0; }},
      {"GetWindowTextW", [&] { return GetWindowTextW(gone, text, 8) != 0; }},
      {"GetDC", [&] { return GetDC(gone) != nullptr; }},
      {"InvalidateRect", [&] { return InvalidateRect(gone, nullptr, TRUE) != 0; }},
  };
  for (const Call& c : calls) {
    // Without this the error left by the previous call in the table could pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << c.name;
  }
}

TEST_F(WindowTest, CaptionAndFrameSurroundTheClientArea) {
  HWND w = top(WS_POPUP | WS_CAPTION | WS_VISIBLE);
  RECT window, client;
  GetWindowRect(w, &window);
  GetClientRect(w, &client);
  EXPECT_EQ(window.right - window.left, 200);
  // The client rectangle starts at (0, 0), so right and bottom are its width and height. The frame
  // counts on both sides, the caption once: with a frame of 3 and a caption of 20, 200 by 150
  // leaves 194 by 124.
  EXPECT_EQ(client.right, 200 - 2 * GetSystemMetrics(SM_CXDLGFRAME));
  EXPECT_EQ(client.bottom,
            150 - 2 * GetSystemMetrics(SM_CYDLGFRAME) - GetSystemMetrics(SM_CYCAPTION));
  // The client origin lies one frame in from the left, and one frame plus the caption down from
  // the top; with the same sample metrics that is (13, 43).
  POINT p{0, 0};
  ClientToScreen(w, &p);
  EXPECT_EQ(p.x, 10 + GetSystemMetrics(SM_CXDLGFRAME));
  EXPECT_EQ(p.y, 20 + GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION));
  DestroyWindow(w);
}

TEST_F(WindowTest, ChildrenMoveWithTheirParent) {
  HWND w = top(WS_POPUP | WS_VISIBLE);
  // A popup without border or caption has its client origin at its corner, so after the move to
  // (100, 50) the child's (5, 6) must read (105, 56) on the screen.
  HWND c = child(w, 4, RECT{5, 6, 25, 16});
  MoveWindow(w, 100, 50, 200, 150, TRUE);
  RECT r;
  GetWindowRect(c, &r);
  EXPECT_EQ(r.left, 105);
  EXPECT_EQ(r.top, 56);
  EXPECT_EQ(GetParent(c), w);
  DestroyWindow(w);
}

TEST_F(WindowTest, FindWindowByClassTitleOrBoth) {
  HWND a = top(WS_VISIBLE, u"Alpha");
  HWND b = top(WS_VISIBLE, u"Beta");
  EXPECT_EQ(FindWindowW(u"GwesLogging", u"Alpha"), a);
  EXPECT_EQ(FindWindowW(nullptr, u"Beta"), b);
  EXPECT_EQ(FindWindowW(u"gweslogging", nullptr), b) << "the topmost of the class";
  // The class exists but the title does not: given both, both must match.
  EXPECT_EQ(FindWindowW(u"GwesLogging", u"Gamma"), nullptr);
  EXPECT_TRUE(ce::windows::exists(u"Alpha"));
  DestroyWindow(a);
  DestroyWindow(b);
  EXPECT_FALSE(ce::windows::exists(u"Alpha"));
}

TEST_F(WindowTest, TextsAndLongValues) {
  HWND w = top();
  EXPECT_TRUE(SetWindowTextW(w, u"Renamed"));
  EXPECT_EQ(windowText(w), u"Renamed");
  // SetWindowLongW returns the previous value, 0 for user data never set. As 0 is also its failure
  // result, the next line reads the value back.
  EXPECT_EQ(SetWindowLongW(w, GWL_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongW(w, GWL_USERDATA), 1234);
  EXPECT_EQ(GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE, WS_VISIBLE);
  // The size passed includes the terminating null, so room for 4 yields three characters, and the
  // returned count leaves the null out.
  WCHAR small[4];
  EXPECT_EQ(GetWindowTextW(w, small, 4), 3);
  EXPECT_EQ(std::u16string(small), u"Ren");
  DestroyWindow(w);
}

TEST_F(WindowTest, TopmostWindowsStayAboveOthers) {
  HWND low = top(WS_VISIBLE, u"Low");
  HWND high = top(WS_VISIBLE, u"High");
  // The two flags make the zero position and size ignored; only the stacking changes.
  SetWindowPos(low, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  HWND later = top(WS_VISIBLE, u"Later");
  std::vector<HWND> order;
  for (const auto& info : ce::windows::list())
    if (info.hwnd == low || info.hwnd == high || info.hwnd == later) order.push_back(info.hwnd);
  // The list runs from front to back. Low was made first but is topmost, so it leads; Later came
  // in front of High, yet stays behind Low.
  std::vector<HWND> expected{low, later, high};
  EXPECT_EQ(order, expected);
  DestroyWindow(low);
  DestroyWindow(high);
  DestroyWindow(later);
}

TEST_F(WindowTest, DestroyingTheActiveWindowActivatesTheNext) {
  HWND first = top(WS_VISIBLE, u"First");
  HWND second = top(WS_VISIBLE, u"Second");
  // A new visible top-level window becomes the active one. LoggingProc leaves activation to
  // DefWindowProcW, which gives the activated window the focus, so both are checked together.
  EXPECT_EQ(GetActiveWindow(), second);
  EXPECT_EQ(GetFocus(), second);
  DestroyWindow(second);
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_EQ(GetFocus(), first);
  DestroyWindow(first);
}

}  // namespace
