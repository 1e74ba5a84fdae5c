// Controls of a dialog, and the dialog manager's keyboard handling.
#include "gwes/dialog_state.h"
#include "gwes/dialogs.h"
#include "gwes/keyboard.h"
#include "gwes/metrics.h"
#include "gwes/window_store.h"
#include "kernel/scheduler/platform_call.h"

using namespace ce::gwes;

namespace {

bool isPushButton(const Window& w) {
  // Masking with BS_TYPEMASK leaves just the button kind, so check boxes and radio buttons, which
  // share the BUTTON class, do not count as push buttons.
  DWORD type = w.style & BS_TYPEMASK;
  return equalsIgnoreCase(w.cls->name, u"BUTTON") &&
         (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// The command Enter gives: the focused push button, else the default push button, else IDOK.
std::pair<int, HWND> enterCommand(HWND dialog) {
  // The lock ends with this function. The caller gets plain values and sends WM_COMMAND without
  // holding it.
  std::lock_guard lock(store().mutex);
  Window* d = findLocked(dialog);
  if (!d) return {IDOK, nullptr};
  Window* focus = findLocked(store().focus);
  // The focused control must be a direct child of the dialog. A button nested deeper falls through
  // to the default button search.
  if (focus && focus->parent == dialog && isPushButton(*focus))
    return {static_cast<int>(focus->id), focus->hwnd};
  for (HWND c : d->children)
    if (Window* w = findLocked(c);
        w && isPushButton(*w) && (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      return {static_cast<int>(w->id), c};
  // Without a default push button Enter still means IDOK, with a null control handle for lParam.
  return {IDOK, nullptr};
}

// Tab and Shift+Tab: the next or previous visible enabled tab stop.
void moveFocus(HWND dialog, bool backwards) {
  std::lock_guard lock(store().mutex);
  Window* d = findLocked(dialog);
  if (!d) return;
  std::vector<HWND> stops = tabStopsLocked(*d);
  if (stops.empty()) return;
  size_t i = 0;
  while (i < stops.size() && stops[i] != store().focus) ++i;
  // The search ran off the end, so the focus is not on a tab stop: Tab enters at the first stop,
  // Shift+Tab at the last. Otherwise the index wraps. With three stops, backwards from 0 gives (0
  // + 3 - 1) % 3 = 2 and forwards from 2 gives 0. Adding the size before subtracting keeps the
  // unsigned index from going below zero.
  if (i == stops.size())
    i = backwards ? stops.size() - 1 : 0;
  else
    i = backwards ? (i + stops.size() - 1) % stops.size() : (i + 1) % stops.size();
  store().focus = stops[i];
}

}  // namespace

// TRUE means the message is used up, including when it was translated and dispatched here, so a
// caller must dispatch it itself just on FALSE. Messages for windows outside the dialog get FALSE.
extern "C" BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg) {
  CE_PLATFORM_LEAF("IsDialogMessageW");
  if (!lpMsg || !IsWindow(hDlg)) return FALSE;
  if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
  if (lpMsg->message == WM_KEYDOWN) {
    switch (lpMsg->wParam) {
      case VK_RETURN: {
        auto [id, control] = enterCommand(hDlg);
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(control));
        return TRUE;
      }
      case VK_ESCAPE:
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDCANCEL)));
        return TRUE;
      case VK_TAB:
        moveFocus(hDlg, lpMsg->lParam & kShiftDownBit);
        return TRUE;
      default:
        break;
    }
  }
  // The key-down cases above already acted on Enter, Escape and Tab. Their characters are
  // swallowed here so that a focused control does not receive them as input too.
  if (lpMsg->message == WM_CHAR &&
      (lpMsg->wParam == u'\r' || lpMsg->wParam == 0x1B || lpMsg->wParam == u'\t'))
    return TRUE;
  TranslateMessage(lpMsg);
  DispatchMessageW(lpMsg);
  return TRUE;
}

// Looks through direct children in their stored order, so the first one wins when ids repeat. The
// id is compared as a signed int: -1 finds a control whose id is 0xFFFFFFFF.
extern "C" HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  CE_PLATFORM_LEAF("GetDlgItem");
  std::lock_guard lock(store().mutex);
  Window* d = checkLocked(hDlg);
  if (!d) return nullptr;
  for (HWND c : d->children)
    if (Window* w = findLocked(c); w && static_cast<int>(w->id) == nIDDlgItem) return c;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

extern "C" int WINAPI GetDlgCtrlID(HWND hWnd) {
  CE_PLATFORM_LEAF("GetDlgCtrlID");
  std::lock_guard lock(store().mutex);
  Window* w = checkLocked(hWnd);
  // An id of 0 and a refused window handle give the same return value.
  return w ? static_cast<int>(w->id) : 0;
}

extern "C" LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                              LPARAM lParam) {
  CE_PLATFORM_LEAF("SendDlgItemMessageW");
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  // GetDlgItem has released the store's lock by the time the message is sent. A missing control
  // yields 0, which a message may also return.
  return item ? SendMessageW(item, Msg, wParam, lParam) : 0;
}

extern "C" BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  CE_PLATFORM_LEAF("SetDlgItemTextW");
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SetWindowTextW(item, lpString) : FALSE;
}

extern "C" BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  CE_PLATFORM_LEAF("CheckDlgButton");
  HWND item = GetDlgItem(hDlg, nIDButton);
  if (!item) return FALSE;
  // The message's result is ignored: TRUE says that the control exists, not that it took the check
  // state.
  SendMessageW(item, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

extern "C" UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  CE_PLATFORM_LEAF("IsDlgButtonChecked");
  return static_cast<UINT>(SendDlgItemMessageW(hDlg, nIDButton, BM_GETCHECK, 0, 0));
}

extern "C" LONG WINAPI GetDialogBaseUnits(void) {
  CE_PLATFORM_LEAF("GetDialogBaseUnits");
  // These units belong to the default font. A dialog with another font has its own, which
  // MapDialogRect uses.
  SIZE units = baseUnitsFor(fontPixelHeight(kDefaultFontPoints));
  return MAKELONG(units.cx, units.cy);
}

extern "C" BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
  CE_PLATFORM_LEAF("MapDialogRect");
  SIZE units;
  {
    std::lock_guard lock(store().mutex);
    Window* w = checkLocked(hDlg);
    if (!w || !w->dialog || !lpRect) return FALSE;
    // The units are copied out so that the arithmetic below runs without the lock.
    units = w->dialog->baseUnits;
  }
  // Horizontal units are quarters of the base width and vertical ones eighths of the base height.
  // With a base width of 6, a left of 10 becomes 10 * 6 / 4 = 15.
  lpRect->left = lpRect->left * units.cx / 4;
  lpRect->right = lpRect->right * units.cx / 4;
  lpRect->top = lpRect->top * units.cy / 8;
  lpRect->bottom = lpRect->bottom * units.cy / 8;
  return TRUE;
}
