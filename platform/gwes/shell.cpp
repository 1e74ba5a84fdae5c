// The shell: a thread with the desktop behind every window and the taskbar "HHTaskBar" with
// its Start button and clock.
#include <memory>
#include <mutex>

#include <ce/clock.h>
#include <ce/scheduler.h>
#include <ce/screen.h>
#include <ce/windows_host.h>

#include "gwes/classes.h"
#include "gwes/control_state.h"
#include "gwes/draw.h"
#include "gwes/lifecycle.h"
#include "gwes/messages.h"
#include "gwes/metrics.h"
#include "gwes/start_menu.h"
#include "gwes/taskbar_buttons.h"

namespace ce::gwes {

namespace {

constexpr char16_t kDesktopClass[] = u"Desktop";
constexpr char16_t kTaskbarClass[] = u"HHTaskBar";
constexpr UINT_PTR kClockTimer = 1;
constexpr UINT kClockPeriodMs = 1000;
constexpr int kStartId = 1;
constexpr int kStartWidth = 52;
constexpr int kClockWidth = 52;

struct Shell {
  std::mutex mutex;
  ce::sched::Condition changed;
  std::unique_ptr<ce::sched::ServiceThread> thread;
  std::shared_ptr<Queue> queue;  // set once its windows are up
  bool running = false;
};

Shell& shell() {
  static Shell* s = new Shell;
  return *s;
}

// What the clock shows (the shell's thread only), so it is redrawn when the minute changes.
std::u16string gShownClock;

// The clock shows device time, starting at 12:00.
std::u16string clockText() {
  uint32_t minutes = ce::clock::nowMs() / 60000 + 12 * 60;
  unsigned h = (minutes / 60) % 24, m = minutes % 60;
  std::u16string s;
  for (char c : std::to_string(h) + ":" + (m < 10 ? "0" : "") + std::to_string(m)) s += c;
  return s;
}

LRESULT CALLBACK desktopProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(hwnd, &r);
    draw::fill(reinterpret_cast<HDC>(wParam), r, draw::kDesktop);
    return 1;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void paintStartButton(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  ControlView v;
  if (controlView(hwnd, v)) {
    draw::fill(dc, v.client, draw::kFace);
    draw::edge(dc, v.client, !v.state.pushed);
    RECT text = v.state.pushed ? offset(v.client, 1, 1) : v.client;
    draw::text(dc, text, v.text, draw::kText, DT_CENTER | DT_VCENTER | DT_SINGLELINE, v.fontHeight,
               true);
  }
  EndPaint(hwnd, &ps);
}

// A button that opens (or closes) the Start menu on the press, as the device's does, and
// leaves the keyboard focus where it was; drawn pushed while the menu is open.
LRESULT CALLBACK startButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paintStartButton(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      start_menu::toggle(hwnd);
      return 0;
    case WM_LBUTTONUP:
      return 0;  // the press did it all; the button's own release would end its pushed look
    default:
      return buttonProc(hwnd, message, wParam, lParam);
  }
}

void createStartButton(HWND taskbar) {
  HWND start = CreateWindowExW(0, u"BUTTON", u"Start", WS_CHILD | WS_VISIBLE, 2, 3, kStartWidth,
                               kTaskbarHeight - 5, taskbar, reinterpret_cast<HMENU>(kStartId),
                               nullptr, nullptr);
  SetWindowLongPtrW(start, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(startButtonProc));
}

void paintTaskbar(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  int h = fontPixelHeight(kDefaultFontPoints);
  draw::fill(dc, r, draw::kFace);
  draw::fill(dc, RECT{0, 0, r.right, 1}, draw::kHighlight);
  taskbar_buttons::paint(dc, r);
  RECT clock{r.right - 2 - kClockWidth, 3, r.right - 2, r.bottom - 2};
  draw::edge(dc, clock, false);
  gShownClock = clockText();
  draw::text(dc, clock, gShownClock, draw::kText, DT_CENTER | DT_VCENTER | DT_SINGLELINE, h);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK taskbarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      createStartButton(hwnd);
      SetTimer(hwnd, kClockTimer, kClockPeriodMs, nullptr);
      taskbar_buttons::attach(hwnd);
      taskbar_buttons::refresh();
      return 0;
    case WM_DESTROY:
      taskbar_buttons::attach(nullptr);
      return 0;
    case WM_TIMER:
      // Windows that come, go, show and hide are told at once; a title changed shows here.
      if (taskbar_buttons::refresh() || clockText() != gShownClock)
        InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case taskbar_buttons::kWindowsChanged:
      if (taskbar_buttons::refresh()) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
      taskbar_buttons::press(
          POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      return 0;
    case WM_SIZE:
      // The taskbar redraws itself, and its Start button, whenever it is moved back into view.
      InvalidateRect(hwnd, nullptr, TRUE);
      if (HWND start = GetDlgItem(hwnd, kStartId)) InvalidateRect(start, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      paintTaskbar(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void registerShellClasses() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = desktopProc;
  wc.lpszClassName = kDesktopClass;
  RegisterClassW(&wc);
  wc.lpfnWndProc = taskbarProc;
  wc.lpszClassName = kTaskbarClass;
  RegisterClassW(&wc);
  start_menu::registerClass();
}

HWND createShellWindow(const char16_t* cls, DWORD exStyle, RECT r, bool desktop) {
  CreateParams p;
  p.exStyle = exStyle;
  p.className = cls;
  p.title = u"";
  p.style = WS_POPUP | WS_VISIBLE;
  p.x = r.left;
  p.y = r.top;
  p.width = r.right - r.left;
  p.height = r.bottom - r.top;
  p.noActivate = true;
  p.desktop = desktop;
  return createWindow(p);
}

void shellThread(bool taskbar) {
  // Its clock ticks whether or not anything else happens on the device.
  ce::sched::markHousekeeping();
  std::shared_ptr<Queue> queue;
  {
    std::lock_guard lock(store().mutex);
    queue = currentQueueLocked();
  }
  registerShellClasses();
  int w = ce::screen::width(), h = ce::screen::height();
  HWND desktop = createShellWindow(kDesktopClass, 0, RECT{0, 0, w, h}, true);
  HWND taskbarWindow = taskbar ? createShellWindow(kTaskbarClass, WS_EX_TOPMOST,
                                                   RECT{0, h - kTaskbarHeight, w, h}, false)
                               : nullptr;
  {
    Shell& s = shell();
    std::lock_guard lock(s.mutex);
    s.queue = queue;
    s.changed.notifyAll();
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Gone before the thread's end is seen: whoever stops the shell finds its windows and
  // classes gone. The thread's own clean-up runs after that, and would take away the classes
  // a shell started meanwhile found registered.
  start_menu::unregisterClass();
  if (taskbarWindow) DestroyWindow(taskbarWindow);
  DestroyWindow(desktop);
  UnregisterClassW(kTaskbarClass, nullptr);
  UnregisterClassW(kDesktopClass, nullptr);
}

}  // namespace

}  // namespace ce::gwes

namespace ce::windows {

void startShell(bool taskbar) {
  using namespace ce::gwes;
  Shell& s = shell();
  std::unique_lock lock(s.mutex);
  if (s.running) return;
  s.thread = std::make_unique<ce::sched::ServiceThread>("shell", THREAD_PRIORITY_NORMAL,
                                                        [taskbar] { shellThread(taskbar); });
  s.changed.waitFor(lock, ce::sched::kForeverMs, {"the shell's start"}, [&] { return !!s.queue; });
  s.running = true;
}

void stopShell() {
  using namespace ce::gwes;
  Shell& s = shell();
  std::unique_lock lock(s.mutex);
  if (!s.running) return;
  {
    std::lock_guard storeLock(store().mutex);
    postQuitLocked(*s.queue, 0);
  }
  lock.unlock();
  s.thread->join();
  lock.lock();
  s.thread.reset();
  s.queue.reset();
  s.running = false;
}

}  // namespace ce::windows
