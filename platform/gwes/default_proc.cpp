// What a window does with a message its procedure leaves to the system.
#include <algorithm>

#include "gwes/draw.h"
#include "gwes/painting.h"
#include "kernel/scheduler/platform_call.h"

using namespace ce::gwes;

namespace {

LRESULT setText(HWND hwnd, LPCWSTR text) {
  std::lock_guard lock(store().mutex);
  Window* w = findLocked(hwnd);
  if (!w) return FALSE;
  w->title = text ? text : u"";
  // A top-level window shows its title in the frame, so only that is marked for redrawing; a child
  // shows its text in the client area, which is invalidated whole.
  if (isTopLevel(*w))
    markNonClientLocked(*w);
  else
    invalidateLocked(*w, nullptr, true);
  return TRUE;
}

LRESULT getText(HWND hwnd, WPARAM size, LPWSTR buffer) {
  std::lock_guard lock(store().mutex);
  Window* w = findLocked(hwnd);
  // Rejecting size 0 also keeps size - 1 below from wrapping round to a huge count.
  if (!w || !buffer || size == 0) return 0;
  // The size includes the terminator: with size 5, "Window" is cut to "Wind" and 4 is returned.
  size_t n = std::min<size_t>(w->title.size(), size - 1);
  std::copy_n(w->title.data(), n, buffer);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

LRESULT eraseBackground(HWND hwnd, HDC dc) {
  // Brush and rectangle are copied out under the lock, and the filling happens after it is
  // released.
  HBRUSH brush;
  RECT client;
  {
    std::lock_guard lock(store().mutex);
    Window* w = findLocked(hwnd);
    // Returning 0 reports that the background was not erased, as for a class registered without a
    // brush.
    if (!w || !w->cls->background) return 0;
    brush = w->cls->background;
    RECT c = clientScreenRectLocked(*w);
    client = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  }
  draw::fillWithBrush(dc, client, brush);
  return 1;
}

LRESULT setIcon(HWND hwnd, WPARAM which, HICON icon) {
  std::lock_guard lock(store().mutex);
  Window* w = findLocked(hwnd);
  if (!w) return 0;
  // Any value other than ICON_BIG selects the small icon, here and in getIcon.
  HICON& slot = which == ICON_BIG ? w->iconBig : w->iconSmall;
  // The previous icon goes back to the caller and is not destroyed here.
  HICON old = slot;
  slot = icon;
  markNonClientLocked(*w);
  return reinterpret_cast<LRESULT>(old);
}

LRESULT getIcon(HWND hwnd, WPARAM which) {
  std::lock_guard lock(store().mutex);
  Window* w = findLocked(hwnd);
  if (!w) return 0;
  return reinterpret_cast<LRESULT>(which == ICON_BIG ? w->iconBig : w->iconSmall);
}

LRESULT setFont(HWND hwnd, HFONT font, bool redraw) {
  std::lock_guard lock(store().mutex);
  Window* w = findLocked(hwnd);
  if (!w) return 0;
  // Only the handle is kept, so the font must stay valid while the window uses it; null clears the
  // choice.
  w->font = font;
  if (redraw) invalidateLocked(*w, nullptr, true);
  return 0;
}

LRESULT getFont(HWND hwnd) {
  std::lock_guard lock(store().mutex);
  Window* w = findLocked(hwnd);
  return w ? reinterpret_cast<LRESULT>(w->font) : 0;
}

}  // namespace

extern "C" LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  CE_PLATFORM_LEAF("DefWindowProcW");
  switch (Msg) {
    case WM_CLOSE:
      // Closing means destroying by default; a program that wants to ask first must handle
      // WM_CLOSE itself.
      DestroyWindow(hWnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn, but the pair validates the update region; without it WM_PAINT would keep
      // coming back.
      BeginPaint(hWnd, &ps);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // WM_ERASEBKGND carries the device context to fill in wParam.
      return eraseBackground(hWnd, reinterpret_cast<HDC>(wParam));
    case WM_SETTEXT:
      return setText(hWnd, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
      return getText(hWnd, wParam, reinterpret_cast<LPWSTR>(lParam));
    case WM_GETTEXTLENGTH:
      return GetWindowTextLengthW(hWnd);
    case WM_SETICON:
      return setIcon(hWnd, wParam, reinterpret_cast<HICON>(lParam));
    case WM_GETICON:
      return getIcon(hWnd, wParam);
    case WM_SETFONT:
      // The low word of lParam says whether to repaint at once; without it the new font shows at
      // the next paint.
      return setFont(hWnd, reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0);
    case WM_GETFONT:
      return getFont(hWnd);
    default:
      // Alt+F4 included: closing by key is the accelerator table's business here.
      return 0;
  }
}
