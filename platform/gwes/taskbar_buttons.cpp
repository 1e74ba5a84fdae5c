/*
 * Keeps an ordered list of buttons for the windows that `wanted` accepts, and draws, hit-tests and
 * reports them through one layout function, so the three agree. A change to the windows posts a
 * single kWindowsChanged to the taskbar, and refresh then rebuilds the list and allows the next
 * message. The list has its own mutex, which paint and press take without the store's lock; where
 * both are needed, the store's comes first.
 */
#include "gwes/taskbar_buttons.h"

#include <algorithm>
#include <mutex>

#include <ce/windows_host.h>

#include "gwes/draw.h"
#include "gwes/messages.h"
#include "gwes/metrics.h"

namespace ce::gwes::taskbar_buttons {

namespace {

constexpr int kFirstLeft = 58;     // right of the Start button
constexpr int kClockReserve = 58;  // the clock and the gap before it
constexpr int kButtonWidth = 100;  // as long as there is room for it
constexpr int kGap = 2;
constexpr int kTextMargin = 4;

struct Button {
  HWND window;
  std::u16string title;
};

struct State {
  std::mutex mutex;  // of the buttons; taken after the store's lock, never before it
  HWND taskbar = nullptr;
  bool told = false;  // a kWindowsChanged is on its way (store lock)
  std::vector<Button> buttons;
  // The taskbar's width at the last refresh, for press, which is given only a point.
  int clientWidth = 0;
};

State& state() {
  static State* s = new State;
  return *s;
}

bool wanted(const Window& w) {
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the comparison keeps out a window that
  // has only one of them.
  return !w.parent && !w.owner && !w.desktop && !w.destroying &&
         (w.style & WS_CAPTION) == WS_CAPTION && isVisibleLocked(w);
}

// Button i of n in a client area `width` wide; empty when there is no room at all.
RECT buttonRect(size_t i, size_t n, int width, int height) {
  const int room = width - kFirstLeft - kClockReserve;
  // For width 480 the room is 364. Three buttons could have (364 - 4) / 3 = 120 and get 100; five
  // get (364 - 8) / 5 = 71, so the second runs from 58 + 73 = 131 to 202. n must not be 0; the
  // callers ask only from within a loop over the buttons.
  const int each =
      std::min<int>(kButtonWidth, (room - kGap * (static_cast<int>(n) - 1)) / static_cast<int>(n));
  // Too narrow to hold the two text margins. All buttons get the same width, so none is shown, and
  // press can't hit the empty rectangle.
  if (each < 2 * kTextMargin) return RECT{0, 0, 0, 0};
  const int left = kFirstLeft + static_cast<int>(i) * (each + kGap);
  return RECT{left, 3, left + each, height - 2};
}

}  // namespace

void attach(HWND taskbar) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.taskbar = taskbar;
  s.buttons.clear();
  // A message still on its way to an earlier taskbar must not hold back the first one to this
  // taskbar.
  s.told = false;
}

void windowsChangedLocked() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // However many windows change before the next refresh, one message is enough, because refresh
  // looks at them all.
  if (s.told || !s.taskbar) return;
  Window* taskbar = findLocked(s.taskbar);
  if (!taskbar) return;
  s.told = true;
  postLocked(*taskbar->queue, MSG{s.taskbar, kWindowsChanged, 0, 0, 0, {0, 0}});
}

bool refresh() {
  std::lock_guard storeLock(store().mutex);
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Cleared under the store's lock, which windowsChangedLocked's callers also hold, so a change
  // after this look posts a new message.
  s.told = false;
  // Those still there keep their places; newcomers follow, the oldest first.
  std::vector<Button> now;
  for (const Button& b : s.buttons) {
    Window* w = findLocked(b.window);
    if (w && wanted(*w)) now.push_back(Button{b.window, w->title});
  }
  const auto& tops = store().topLevels;
  // The list runs from the front window to the back one and new windows enter near the front,
  // hence the reverse walk.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Window* w = findLocked(*it);
    if (!w || !wanted(*w)) continue;
    if (std::none_of(now.begin(), now.end(), [&](const Button& b) { return b.window == *it; }))
      now.push_back(Button{*it, w->title});
  }
  if (Window* taskbar = findLocked(s.taskbar))
    s.clientWidth = taskbar->rect.right - taskbar->rect.left;
  // The sizes are compared first because std::equal reads as many buttons from the old list as the
  // new one has.
  const bool changed = now.size() != s.buttons.size() ||
                       !std::equal(now.begin(), now.end(), s.buttons.begin(), [](auto& a, auto& b) {
                         return a.window == b.window && a.title == b.title;
                       });
  s.buttons = std::move(now);
  return changed;
}

void paint(HDC dc, const RECT& client) {
  // Drawn from a copy, so the mutex is not held during the drawing calls.
  std::vector<Button> buttons;
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    buttons = s.buttons;
  }
  const int fontHeight = fontPixelHeight(kDefaultFontPoints);
  for (size_t i = 0; i < buttons.size(); ++i) {
    const RECT r = buttonRect(i, buttons.size(), client.right, client.bottom);
    if (r.right <= r.left) return;
    draw::fill(dc, r, draw::kFace);
    draw::edge(dc, r, true);
    const RECT text{r.left + kTextMargin, r.top, r.right - kTextMargin, r.bottom};
    draw::text(dc, text, buttons[i].title, draw::kText,
               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, fontHeight);
  }
}

bool press(POINT client) {
  HWND window = nullptr;
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (size_t i = 0; i < s.buttons.size(); ++i) {
      const RECT r = buttonRect(i, s.buttons.size(), s.clientWidth, kTaskbarHeight);
      if (client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom)
        window = s.buttons[i].window;
    }
  }
  if (!window) return false;
  // Called after the mutex is released: it takes the store's lock, which must never be taken while
  // holding the buttons' mutex.
  SetForegroundWindow(window);
  return true;
}

}  // namespace ce::gwes::taskbar_buttons

namespace ce::windows {

using namespace ce::gwes::taskbar_buttons;
using ce::gwes::findLocked;
using ce::gwes::store;
using ce::gwes::Window;

std::vector<TaskbarButton> taskbarButtons() {
  std::lock_guard storeLock(store().mutex);
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::vector<ce::windows::TaskbarButton> out;
  Window* taskbar = findLocked(s.taskbar);
  if (!taskbar) return out;
  const RECT bar = windowScreenRectLocked(*taskbar);
  for (size_t i = 0; i < s.buttons.size(); ++i) {
    // Laid out from the taskbar's present rectangle, then shifted by its corner into screen
    // coordinates.
    RECT r = buttonRect(i, s.buttons.size(), bar.right - bar.left, bar.bottom - bar.top);
    if (r.right <= r.left) break;
    out.push_back(
        {s.buttons[i].window, s.buttons[i].title,
         RECT{r.left + bar.left, r.top + bar.top, r.right + bar.left, r.bottom + bar.top}});
  }
  return out;
}

}  // namespace ce::windows
