// Window texts, long values, relations, enabling, focus and capture.
#include <algorithm>

#include "gwes/dialog_state.h"
#include "gwes/lifecycle.h"
#include "gwes/painting.h"
#include "kernel/scheduler/platform_call.h"

namespace ce::gwes {

namespace {

// Gives an address inside the dialog state, so the getter and the setter share one mapping from
// index to field. Null sends both to w.longs, where these same indexes live on a window without
// dialog state.
LONG_PTR* dialogSlotLocked(Window& w, int index) {
  if (!w.dialog) return nullptr;
  switch (index) {
    case DWL_MSGRESULT:
      return &w.dialog->msgResult;
    case DWL_USER:
      return &w.dialog->user;
    default:
      return nullptr;
  }
}

LONG_PTR getLongLocked(Window& w, int index) {
  switch (index) {
    case GWL_STYLE:
      // The cast through LONG keeps the style signed: one with its top bit set, such as WS_POPUP,
      // reads as a negative number.
      return static_cast<LONG>(w.style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w.exStyle);
    case GWL_ID:
      return static_cast<LONG_PTR>(w.id);
    case GWL_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w.proc);
    case GWL_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w.instance);
    case DWL_DLGPROC:
      if (w.dialog) return reinterpret_cast<LONG_PTR>(w.dialog->proc);
      break;
    default:
      break;
  }
  if (LONG_PTR* slot = dialogSlotLocked(w, index)) return *slot;
  // A find, not operator[], so that reading an index never set gives 0 without adding an entry.
  auto it = w.longs.find(index);
  return it == w.longs.end() ? 0 : it->second;
}

LONG_PTR setLongLocked(Window& w, int index, LONG_PTR value) {
  LONG_PTR old = getLongLocked(w, index);
  switch (index) {
    case GWL_STYLE:
      w.style = static_cast<DWORD>(value);
      return old;
    case GWL_EXSTYLE:
      w.exStyle = static_cast<DWORD>(value);
      return old;
    case GWL_ID:
      w.id = static_cast<UINT_PTR>(value);
      return old;
    case GWL_WNDPROC:
      // callWindowProc reads proc anew on each call, so a replacement takes effect from the next
      // one.
      w.proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWL_HINSTANCE:
      w.instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case DWL_DLGPROC:
      if (w.dialog) {
        w.dialog->proc = reinterpret_cast<DLGPROC>(value);
        return old;
      }
      break;
    default:
      break;
  }
  // The same order of places as in getLongLocked, so a value is read back from where it was
  // written.
  if (LONG_PTR* slot = dialogSlotLocked(w, index))
    *slot = value;
  else
    w.longs[index] = value;
  return old;
}

}  // namespace

}  // namespace ce::gwes

using namespace ce::gwes;

extern "C" BOOL WINAPI IsWindow(HWND hWnd) {
  CE_PLATFORM_LEAF("IsWindow");
  std::lock_guard lock(store().mutex);
  return findLocked(hWnd) != nullptr;
}

extern "C" HWND WINAPI GetParent(HWND hWnd) {
  CE_PLATFORM_LEAF("GetParent");
  std::lock_guard lock(store().mutex);
  Window* w = checkLocked(hWnd);
  if (!w) return nullptr;
  return w->parent ? w->parent : w->owner;
}

extern "C" BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
  CE_PLATFORM_LEAF("IsChild");
  std::lock_guard lock(store().mutex);
  Window* w = findLocked(hWnd);
  // isAncestorLocked counts a window as its own ancestor; starting at the parent keeps a window
  // from being its own child.
  return w && w->parent && isAncestorLocked(hWndParent, w->parent);
}

// Takes the first match from the top of the z-order. A null class or title matches anything; class
// names ignore case, titles must match exactly.
extern "C" HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
  CE_PLATFORM_LEAF("FindWindowW");
  std::lock_guard lock(store().mutex);
  for (HWND h : store().topLevels) {
    Window* w = findLocked(h);
    if (!w || w->destroying) continue;
    if (lpClassName && !equalsIgnoreCase(w->cls->name, lpClassName)) continue;
    if (lpWindowName && w->title != lpWindowName) continue;
    return h;
  }
  return nullptr;
}

extern "C" int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  CE_PLATFORM_LEAF("GetWindowTextW");
  std::lock_guard lock(store().mutex);
  Window* w = checkLocked(hWnd);
  if (!w || !lpString || nMaxCount <= 0) return 0;
  // nMaxCount includes the terminator: a title of 10 characters with nMaxCount 5 copies 4 and
  // returns 4.
  int n = std::min<int>(w->title.size(), nMaxCount - 1);
  std::copy_n(w->title.data(), n, lpString);
  lpString[n] = 0;
  return n;
}

extern "C" int WINAPI GetWindowTextLengthW(HWND hWnd) {
  CE_PLATFORM_LEAF("GetWindowTextLengthW");
  std::lock_guard lock(store().mutex);
  Window* w = checkLocked(hWnd);
  return w ? static_cast<int>(w->title.size()) : 0;
}

extern "C" BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  CE_PLATFORM_LEAF("SetWindowTextW");
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Sent with no lock held, because the window procedure that handles it may call functions that
  // take the lock.
  return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : u""))
             ? TRUE
             : FALSE;
}

extern "C" LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
  CE_PLATFORM_LEAF("GetWindowLongPtrW");
  std::lock_guard lock(store().mutex);
  Window* w = checkLocked(hWnd);
  return w ? getLongLocked(*w, nIndex) : 0;
}

extern "C" LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  CE_PLATFORM_LEAF("SetWindowLongPtrW");
  std::lock_guard lock(store().mutex);
  Window* w = checkLocked(hWnd);
  return w ? setLongLocked(*w, nIndex, dwNewLong) : 0;
}

extern "C" LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) {
  CE_PLATFORM_LEAF("GetWindowLongW");
  // Takes no lock itself: the callee locks the mutex, which is not recursive. A value wider than
  // LONG is cut, so pointers need the Ptr form.
  return static_cast<LONG>(GetWindowLongPtrW(hWnd, nIndex));
}

extern "C" LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  CE_PLATFORM_LEAF("SetWindowLongW");
  return static_cast<LONG>(SetWindowLongPtrW(hWnd, nIndex, dwNewLong));
}

extern "C" BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  CE_PLATFORM_LEAF("EnableWindow");
  BOOL wasDisabled;
  {
    std::lock_guard lock(store().mutex);
    Window* w = checkLocked(hWnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    // Without a change there is no message: enabling an enabled window compares TRUE with !FALSE
    // and returns FALSE.
    if (bEnable == !wasDisabled) return wasDisabled;
    if (bEnable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
      Store& s = store();
      // Focus and capture are dropped when they lie anywhere in the disabled subtree;
      // isAncestorLocked also covers hWnd itself.
      if (s.focus && isAncestorLocked(hWnd, s.focus)) s.focus = nullptr;
      if (s.capture && isAncestorLocked(hWnd, s.capture)) s.capture = nullptr;
    }
    if (!isTopLevel(*w) && isVisibleLocked(*w)) invalidateLocked(*w, nullptr, true);
  }
  // The block above has released the lock, since this message may reach a window procedure. From
  // here on only the handle is used, not the Window pointer.
  notify(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  return wasDisabled;
}

extern "C" BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  CE_PLATFORM_LEAF("IsWindowEnabled");
  std::lock_guard lock(store().mutex);
  Window* w = findLocked(hWnd);
  // Looks at the window's own flag, not its ancestors'; an unknown handle counts as not enabled.
  return w && !(w->style & WS_DISABLED);
}

extern "C" HWND WINAPI SetFocus(HWND hWnd) {
  CE_PLATFORM_LEAF("SetFocus");
  std::lock_guard lock(store().mutex);
  Store& s = store();
  HWND previous = s.focus;
  if (!hWnd) {
    s.focus = nullptr;
    return previous;
  }
  Window* w = checkLocked(hWnd);
  // Both refusals leave the focus where it was; an unknown handle also sets the last error, a
  // disabled window does not.
  if (!w || (w->style & WS_DISABLED)) return nullptr;
  // Activation comes before the assignment below, so hWnd ends up with the focus whatever
  // activateLocked does to it. Under a noActivate or desktop window the focus moves without
  // activation.
  if (Window* top = topLevelOfLocked(w); top && !top->noActivate && !top->desktop)
    activateLocked(*top);
  s.focus = hWnd;
  return previous;
}

extern "C" HWND WINAPI GetFocus(void) {
  CE_PLATFORM_LEAF("GetFocus");
  std::lock_guard lock(store().mutex);
  return store().focus;
}

extern "C" HWND WINAPI SetCapture(HWND hWnd) {
  CE_PLATFORM_LEAF("SetCapture");
  std::lock_guard lock(store().mutex);
  HWND previous = store().capture;
  // An unknown handle leaves the capture with its holder, while a null one clears it.
  if (hWnd && !checkLocked(hWnd)) return previous;
  store().capture = hWnd;
  return previous;
}

extern "C" BOOL WINAPI ReleaseCapture(void) {
  CE_PLATFORM_LEAF("ReleaseCapture");
  std::lock_guard lock(store().mutex);
  store().capture = nullptr;
  return TRUE;
}

extern "C" HWND WINAPI GetCapture(void) {
  CE_PLATFORM_LEAF("GetCapture");
  std::lock_guard lock(store().mutex);
  return store().capture;
}
