// Showing, hiding, moving and stacking windows; activation.
#include <algorithm>

#include "gwes/lifecycle.h"
#include "gwes/painting.h"
#include "gwes/taskbar_buttons.h"
#include "kernel/scheduler/platform_call.h"

namespace ce::gwes {

namespace {

bool isTopmost(HWND h) {
  Window* w = findLocked(h);
  return w && (w->exStyle & WS_EX_TOPMOST);
}

bool canActivate(const Window& w) {
  // The window's own WS_VISIBLE bit is enough here, as a top-level window has no parent that could
  // hide it.
  return isTopLevel(w) && !w.noActivate && !w.desktop && !w.destroying && (w.style & WS_VISIBLE) &&
         !(w.style & WS_DISABLED);
}

// The first index of the non-topmost group (the end of the topmost one).
size_t groupStart(const std::vector<HWND>& list) {
  // Relies on the order that reorderLocked keeps: topmost windows first, then the others, then the
  // desktop.
  size_t i = 0;
  while (i < list.size() && isTopmost(list[i])) ++i;
  return i;
}

size_t groupEnd(const std::vector<HWND>& list, bool topmost) {
  if (topmost) return groupStart(list);
  size_t end = list.size();
  // The desktop at the back is not part of the group, so HWND_BOTTOM puts a window just in front
  // of it.
  if (end > 0 && findLocked(list[end - 1]) && findLocked(list[end - 1])->desktop) --end;
  return end;
}

}  // namespace

// Takes the window out of its list, works out the range its group allows and puts it back within
// that range; true when its place changed. With T topmost and D the desktop, raising B in T, A, B,
// D leaves T, A, D with the range 1 to 2, so B goes from index 2 to index 1.
bool reorderLocked(Window& w, HWND after) {
  if (w.desktop) return false;
  if (after == HWND_TOPMOST) {
    w.exStyle |= WS_EX_TOPMOST;
    after = HWND_TOP;
  } else if (after == HWND_NOTOPMOST) {
    w.exStyle &= ~WS_EX_TOPMOST;
    after = HWND_TOP;
  }
  Window* parent = w.parent ? findLocked(w.parent) : nullptr;
  auto& list = parent ? parent->children : store().topLevels;
  auto old = std::find(list.begin(), list.end(), w.hwnd);
  // Taken before the erase, which makes the iterator useless.
  size_t oldIndex = old - list.begin();
  if (old != list.end()) list.erase(old);
  // Topmost counts only among top-level windows; a child may go anywhere among its siblings.
  bool topmost = !parent && (w.exStyle & WS_EX_TOPMOST);
  size_t first = parent ? 0 : (topmost ? 0 : groupStart(list));
  size_t last = parent ? list.size() : groupEnd(list, topmost);
  // Also the result when `after` is not in this list: the window goes to the top of its group.
  size_t index = first;
  if (after == HWND_BOTTOM) {
    index = last;
  } else if (after != HWND_TOP) {
    auto it = std::find(list.begin(), list.end(), after);
    // The clamp keeps the groups apart. In T, A, D a topmost window placed after A would get index
    // 2 but gets 1, right behind T.
    if (it != list.end()) index = std::clamp<size_t>(it - list.begin() + 1, first, last);
  }
  list.insert(list.begin() + index, w.hwnd);
  // Both indexes count places in the list with the window in it, so equal ones mean it stayed put.
  return index != oldIndex;
}

void activateLocked(Window& top) {
  Store& s = store();
  if (s.active != top.hwnd) {
    // The old and the new window both have their frames redrawn, as the caption shows which one is
    // active.
    if (Window* old = findLocked(s.active)) markNonClientLocked(*old);
    s.active = top.hwnd;
    markNonClientLocked(top);
  }
  // Focus already inside the window stays there, so activating a dialog again does not take it
  // from the control that has it.
  if (!s.focus || !isAncestorLocked(top.hwnd, s.focus)) s.focus = top.hwnd;
}

// Takes `preferred` if it can be activated, else the frontmost window that can. When there is none
// the active window is left as it is, so callers clear it first.
void activateNextLocked(HWND preferred) {
  Store& s = store();
  Window* next = findLocked(preferred);
  if (!next || !canActivate(*next)) {
    next = nullptr;
    for (HWND h : s.topLevels)
      if (Window* w = findLocked(h); w && canActivate(*w)) {
        next = w;
        break;
      }
  }
  if (next) activateLocked(*next);
}

void hideLocked(Window& w) {
  Store& s = store();
  // Visibility and place are read before the bit is cleared, since afterwards the window no longer
  // counts as visible.
  bool wasVisible = isVisibleLocked(w);
  RECT r = windowScreenRectLocked(w);
  w.style &= ~WS_VISIBLE;
  if (wasVisible) exposeLocked(Region{r}, nullptr);
  if (isTopLevel(w)) taskbar_buttons::windowsChangedLocked();
  if (s.focus && isAncestorLocked(w.hwnd, s.focus)) s.focus = nullptr;
  if (s.capture && isAncestorLocked(w.hwnd, s.capture)) s.capture = nullptr;
  if (s.active && isAncestorLocked(w.hwnd, s.active)) {
    // By now the visible bit is off, so canActivate turns this window down and the search can't
    // pick it again.
    s.active = nullptr;
    activateNextLocked(w.owner);
  }
  refreshDCsLocked();
}

}  // namespace ce::gwes

using namespace ce::gwes;

extern "C" BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  CE_PLATFORM_CALL("ShowWindow");
  std::lock_guard lock(store().mutex);
  Window* w = checkLocked(hWnd);
  if (!w) return FALSE;
  // The window's own bit, which can be set although a hidden parent keeps it off the screen. This
  // is also the return value.
  bool was = (w->style & WS_VISIBLE) != 0;
  if (nCmdShow == SW_HIDE) {
    if (was) hideLocked(*w);
    return was;
  }
  if (!was) {
    w->style |= WS_VISIBLE;
    if (isVisibleLocked(*w)) invalidateTreeLocked(*w);
    if (isTopLevel(*w)) taskbar_buttons::windowsChangedLocked();
  }
  // Every other command but SW_HIDE activates, even when the window was shown already.
  bool activate = nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE;
  if (activate && isVisibleLocked(*w) && !w->noActivate && isTopLevel(*w)) activateLocked(*w);
  refreshDCsLocked();
  return was;
}

extern "C" BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                                    UINT uFlags) {
  CE_PLATFORM_CALL("SetWindowPos");
  bool moved, sized;
  RECT rect;
  {
    std::lock_guard lock(store().mutex);
    Window* w = checkLocked(hWnd);
    if (!w) return FALSE;
    bool wasVisible = isVisibleLocked(*w);
    // The old place on the screen, kept because w->rect is overwritten before that area is
    // exposed.
    RECT oldScreen = windowScreenRectLocked(*w);
    rect = w->rect;
    // Moves all four edges, so the size stays: 10 to 50 moved to X 30 gives 30 to 70. The size
    // comes second because it is measured from the new left and top.
    if (!(uFlags & SWP_NOMOVE)) rect = offset(rect, X - rect.left, Y - rect.top);
    if (!(uFlags & SWP_NOSIZE)) {
      rect.right = rect.left + std::max(cx, 0);
      rect.bottom = rect.top + std::max(cy, 0);
    }
    moved = rect.left != w->rect.left || rect.top != w->rect.top;
    sized = rect.right - rect.left != w->rect.right - w->rect.left ||
            rect.bottom - rect.top != w->rect.bottom - w->rect.top;
    w->rect = rect;
    bool restacked = !(uFlags & SWP_NOZORDER) && reorderLocked(*w, hWndInsertAfter);
    if (uFlags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if ((uFlags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
      hideLocked(*w);
      // hideLocked exposes the place set just above; the window was last drawn at the old one, so
      // that is exposed too.
      if (wasVisible) exposeLocked(Region{oldScreen}, nullptr);
    }
    bool nowVisible = isVisibleLocked(*w);
    if (wasVisible && nowVisible && (moved || sized)) exposeLocked(Region{oldScreen}, hWnd);
    // SWP_NOREDRAW holds back only the repaint after a move or resize. A window that has just
    // appeared or changed its place in the stack is painted anyway.
    if (nowVisible && (!wasVisible || restacked || ((moved || sized) && !(uFlags & SWP_NOREDRAW))))
      invalidateTreeLocked(*w);
    if (nowVisible && !(uFlags & SWP_NOACTIVATE) && !w->noActivate && isTopLevel(*w))
      activateLocked(*w);
    refreshDCsLocked();
  }
  // Sent with the lock released, as notify takes it again and may run the window procedure. If
  // that destroys the window, the second notify finds nothing and returns.
  if (moved) notify(hWnd, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
  if (sized) notify(hWnd, WM_SIZE, 0, MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
  return TRUE;
}

// Without repaint the moved window keeps what is on screen; what it uncovers is repainted
// by the windows beneath all the same, as nothing else would ever redraw it.
extern "C" BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  CE_PLATFORM_CALL("MoveWindow");
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                      SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

extern "C" BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  CE_PLATFORM_CALL("SetForegroundWindow");
  std::lock_guard lock(store().mutex);
  // Given a child, it is the top-level window around it that comes forward.
  Window* w = topLevelOfLocked(checkLocked(hWnd));
  if (!w) return FALSE;
  // Repainted only when its place changed; a window already at the front of its group keeps its
  // picture.
  if (reorderLocked(*w, HWND_TOP) && isVisibleLocked(*w)) invalidateTreeLocked(*w);
  if (!w->noActivate && !w->desktop) activateLocked(*w);
  refreshDCsLocked();
  return TRUE;
}

extern "C" HWND WINAPI GetForegroundWindow(void) {
  CE_PLATFORM_CALL("GetForegroundWindow");
  std::lock_guard lock(store().mutex);
  return store().active;
}

// The store holds one active window for all threads, so this gives the same answer as
// GetForegroundWindow.
extern "C" HWND WINAPI GetActiveWindow(void) {
  CE_PLATFORM_CALL("GetActiveWindow");
  std::lock_guard lock(store().mutex);
  return store().active;
}

extern "C" BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  CE_PLATFORM_CALL("GetWindowRect");
  std::lock_guard lock(store().mutex);
  Window* w = checkLocked(hWnd);
  if (!w || !lpRect) return FALSE;
  *lpRect = windowScreenRectLocked(*w);
  return TRUE;
}

extern "C" BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  CE_PLATFORM_CALL("GetClientRect");
  std::lock_guard lock(store().mutex);
  Window* w = checkLocked(hWnd);
  if (!w || !lpRect) return FALSE;
  // Only the size is kept: a client area from 10, 30 to 110, 90 on the screen gives 0, 0, 100, 60.
  RECT c = clientScreenRectLocked(*w);
  *lpRect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

extern "C" BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  CE_PLATFORM_CALL("ClientToScreen");
  std::lock_guard lock(store().mutex);
  Window* w = checkLocked(hWnd);
  if (!w || !lpPoint) return FALSE;
  // With the client area's corner at 12, 40 on the screen, the client point 5, 5 becomes 17, 45.
  // ScreenToClient subtracts the same corner.
  POINT o = clientOriginLocked(*w);
  lpPoint->x += o.x;
  lpPoint->y += o.y;
  return TRUE;
}

extern "C" BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  CE_PLATFORM_CALL("ScreenToClient");
  std::lock_guard lock(store().mutex);
  Window* w = checkLocked(hWnd);
  if (!w || !lpPoint) return FALSE;
  POINT o = clientOriginLocked(*w);
  lpPoint->x -= o.x;
  lpPoint->y -= o.y;
  return TRUE;
}

extern "C" BOOL WINAPI IsWindowVisible(HWND hWnd) {
  CE_PLATFORM_CALL("IsWindowVisible");
  std::lock_guard lock(store().mutex);
  Window* w = findLocked(hWnd);
  return w && isVisibleLocked(*w);
}
