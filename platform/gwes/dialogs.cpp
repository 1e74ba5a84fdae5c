#include "gwes/dialogs.h"

#include <map>
#include <mutex>

#include <ce/image.h>
#include <ce/trace.h>

#include "gdi/gdi_internal.h"
#include "gwes/classes.h"
#include "gwes/dialog_state.h"
#include "gwes/lifecycle.h"
#include "gwes/metrics.h"
#include "kernel/scheduler/platform_call.h"

namespace ce::gwes {

namespace {

// A template given by pointer only: bounded by the module's resources when it lies in
// them, else by the largest template the format can describe.
constexpr size_t kLargestTemplate = 0x10000;

std::span<const uint8_t> templateBytes(HINSTANCE instance, const void* p) {
  auto bytes = ce::image::resources(instance ? instance : GetModuleHandleW(nullptr));
  auto at = static_cast<const uint8_t*>(p);
  // The span runs from the template to the end of the module's resources, so it may hold later
  // resources too. The parser stops after the counted items.
  if (!bytes.empty() && at >= bytes.data() && at < bytes.data() + bytes.size())
    return bytes.subspan(at - bytes.data());
  return std::span<const uint8_t>(at, kLargestTemplate);
}

// Maps the ordinals that templates use for the system control classes. Null for another ordinal
// makes createDialog refuse the dialog.
const char16_t* builtinClass(uint16_t atom) {
  switch (atom) {
    case 0x0080:
      return u"BUTTON";
    case 0x0081:
      return u"EDIT";
    case 0x0082:
      return u"STATIC";
    case 0x0083:
      return u"LISTBOX";
    case 0x0084:
      return u"SCROLLBAR";
    case 0x0085:
      return u"COMBOBOX";
    default:
      return nullptr;
  }
}

// Rounds to nearest, halves away from zero, for a positive c and a non-negative b. mulDiv(10, 7,
// 4) is (70 + 2) / 4 = 18 and mulDiv(-10, 7, 4) is (-70 - 2) / 4 = -18. The product is taken in 64
// bits so that it cannot overflow an int.
int mulDiv(int a, int b, int c) {
  return static_cast<int>((int64_t(a) * b + (a >= 0 ? c / 2 : -c / 2)) / c);
}

std::optional<DialogTemplate> parseOrTrace(std::span<const uint8_t> bytes) {
  std::string error;
  auto t = parseDialogTemplate(bytes, error);
  // The reason for a refusal goes to the trace alone. Callers just see an empty result and choose
  // their own error code.
  if (!t) ce::trace::emit("resources", "dialog template refused: " + error);
  return t;
}

// Messages whose result is what the dialog procedure returns, not DWL_MSGRESULT.
bool returnsDirectly(UINT message) {
  return message == WM_INITDIALOG || message == WM_CTLCOLORSTATIC;
}

HWND firstTabStop(HWND dialog) {
  std::lock_guard lock(store().mutex);
  Window* d = findLocked(dialog);
  if (!d) return nullptr;
  auto stops = tabStopsLocked(*d);
  return stops.empty() ? nullptr : stops.front();
}

}  // namespace

// The caller must hold the store's lock. Direct children are considered in their stored order,
// which is the tab order.
std::vector<HWND> tabStopsLocked(const Window& dialog) {
  std::vector<HWND> stops;
  for (HWND c : dialog.children)
    if (Window* w = findLocked(c);
        w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
      stops.push_back(c);
  return stops;
}

// Measures a font once per pixel height and keeps the result for the life of the process. The
// cache has its own mutex, held while measuring, so two threads asking for the same height do not
// both create the font.
SIZE baseUnitsFor(int pixelHeight) {
  static std::mutex mutex;
  static std::map<int, SIZE> known;
  std::lock_guard lock(mutex);
  if (auto it = known.find(pixelHeight); it != known.end()) return it->second;
  HFONT font = ce::gdi::createFont(pixelHeight, false);
  SIZE units = ce::gdi::fontMetrics(font);
  DeleteObject(font);
  return known[pixelHeight] = units;
}

HWND createDialog(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc,
                  LPARAM param) {
  auto state = std::make_shared<DialogState>();
  state->proc = proc;
  state->fontHeight = fontPixelHeight(t.pointSize ? t.pointSize : kDefaultFontPoints);
  state->baseUnits = baseUnitsFor(state->fontHeight);
  SIZE bu = state->baseUnits;
  auto px = [&](int dlu) { return mulDiv(dlu, bu.cx, 4); };
  auto py = [&](int dlu) { return mulDiv(dlu, bu.cy, 8); };

  // The window starts hidden and is shown at the end from the template's own style, after its
  // controls exist and WM_INITDIALOG has run.
  DWORD style = t.style & ~WS_VISIBLE;
  // A stand-alone Window with the style and state lets the metric helpers work out frame and
  // caption before the real window exists.
  Window probe;
  probe.style = style;
  probe.dialog = state;
  int f = frameWidth(probe);
  // The template gives the client size, so the frame is added on both sides and the caption on
  // top. A width of 100 units with a base width of 7 is 175 pixels; a frame of 3 makes it 181.
  int width = px(t.cx) + 2 * f, height = py(t.cy) + 2 * f + captionHeight(probe);
  POINT pos{px(t.x), py(t.y)};
  HWND top = nullptr;
  {
    std::lock_guard lock(store().mutex);
    Window* o = findLocked(owner);
    if (Window* ot = topLevelOfLocked(o)) top = ot->hwnd;
    // The position counts from the client area of the window passed as owner, even when its
    // top-level window becomes the parent. Absolute dialogs are already in screen coordinates, and
    // child dialogs in those of their parent.
    if (o && !(style & DS_ABSALIGN) && !(style & WS_CHILD)) {
      POINT origin = clientOriginLocked(*o);
      pos.x += origin.x;
      pos.y += origin.y;
    }
  }
  // Centring replaces the position worked out above, owner offset included.
  if (style & DS_CENTER) {
    pos.x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    pos.y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  CreateParams p;
  p.exStyle = t.exStyle;
  p.className = t.cls ? (t.cls->isString ? t.cls->text.c_str() : MAKEINTRESOURCEW(t.cls->number))
                      : kDialogClass;
  p.title = t.title.c_str();
  p.style = style;
  p.x = pos.x;
  p.y = pos.y;
  p.width = width;
  p.height = height;
  p.parent = (style & WS_CHILD) ? owner : top;
  p.instance = instance;
  // The state goes in with the creation parameters because dialogProc finds the procedure through
  // the window.
  p.dialog = state;
  HWND dialog = createWindow(p);
  if (!dialog) return nullptr;

  for (const DialogItem& item : t.items) {
    const char16_t* cls = item.cls.isString ? item.cls.text.c_str() : builtinClass(item.cls.number);
    // An ordinal text is passed as a short string: the 0xFFFF marker, the number and a terminator.
    // The array must last until createWindow returns, as c.title points into it.
    char16_t ordinalText[3] = {0xFFFF, item.text.number, 0};
    CreateParams c;
    c.exStyle = item.exStyle;
    c.className = cls;
    c.title = item.text.isString ? item.text.text.c_str() : ordinalText;
    c.style = item.style | WS_CHILD;
    c.x = px(item.x);
    c.y = py(item.y);
    c.width = px(item.cx);
    c.height = py(item.cy);
    c.parent = dialog;
    // For a child window the menu parameter carries the control id.
    c.menu = reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id));
    c.instance = instance;
    // The pointer leads to the size word in front of the data, within the template's bytes.
    c.param = item.creationData.empty() ? nullptr : const_cast<uint8_t*>(item.creationData.data());
    if (!cls || !createWindow(c)) {
      ce::trace::emit("resources", "dialog control of class " +
                                       (item.cls.isString ? utf8(item.cls.text)
                                                          : std::to_string(item.cls.number)) +
                                       " cannot be created");
      // One control that fails gives up the whole dialog. Destroying the dialog also destroys the
      // controls already made.
      DestroyWindow(dialog);
      return nullptr;
    }
  }
  // The first tab stop is looked up after the controls exist, since WM_INITDIALOG passes it in
  // wParam.
  HWND focus = firstTabStop(dialog);
  LRESULT setFocus = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
  // The procedure may have destroyed the dialog while handling WM_INITDIALOG. If not, a nonzero
  // result asks for the default focus, and zero leaves the focus as the procedure set it.
  if (!IsWindow(dialog)) return nullptr;
  if (setFocus && focus) SetFocus(focus);
  if (t.style & WS_VISIBLE) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

bool runModalLoop(HWND dialog, const std::function<bool()>& done) {
  MSG msg;
  // The condition is tested between messages, so whoever makes it true while GetMessageW waits
  // must also wake the thread.
  while (!done()) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      // The exit code is posted again so that the loop outside this one ends too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    // FALSE means the message belongs to a window outside the dialog, which still needs it
    // dispatched.
    if (!IsDialogMessageW(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

namespace {

LRESULT defaultDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The dialog procedure has already run and may have destroyed the window.
  if (!IsWindow(hwnd)) return 0;
  switch (message) {
    case WM_INITDIALOG:
      // Reached for a dialog without a procedure. TRUE lets createDialog set the default focus.
      return TRUE;
    case WM_CLOSE:
      // A close request is a Cancel, which the dialog's procedure decides on.
      SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The procedure is copied out under the lock and called without it, because it will call back
  // into functions that take the lock.
  DLGPROC proc = nullptr;
  {
    std::lock_guard lock(store().mutex);
    Window* w = findLocked(hwnd);
    if (w && w->dialog) proc = w->dialog->proc;
  }
  if (proc) {
    if (INT_PTR handled = proc(hwnd, message, wParam, lParam)) {
      if (returnsDirectly(message)) return handled;
      std::lock_guard lock(store().mutex);
      // The window is looked up again since the procedure may have destroyed it. The result is
      // then 0.
      Window* w = findLocked(hwnd);
      return w && w->dialog ? w->dialog->msgResult : 0;
    }
    // FALSE has to reach createDialog as it is. The default handling would answer TRUE and move a
    // focus the procedure had set.
    if (message == WM_INITDIALOG) return FALSE;
  }
  return defaultDialogProc(hwnd, message, wParam, lParam);
}

}  // namespace ce::gwes

using namespace ce::gwes;

extern "C" HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate,
                                                  HWND hWndParent, DLGPROC lpDialogFunc,
                                                  LPARAM dwInitParam) {
  CE_PLATFORM_CALL("CreateDialogIndirectParamW");
  if (!lpTemplate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto t = parseOrTrace(templateBytes(hInstance, lpTemplate));
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return createDialog(hInstance, *t, hWndParent, lpDialogFunc, dwInitParam);
}

extern "C" HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName,
                                          HWND hWndParent, DLGPROC lpDialogFunc,
                                          LPARAM dwInitParam) {
  CE_PLATFORM_CALL("CreateDialogParamW");
  auto bytes = ce::resources::find(hInstance, lpTemplateName, RT_DIALOG);
  if (!bytes) return nullptr;
  auto t = parseOrTrace(*bytes);
  if (!t) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return createDialog(hInstance, *t, hWndParent, lpDialogFunc, dwInitParam);
}

namespace {

INT_PTR runModal(HINSTANCE instance, const std::optional<DialogTemplate>& t, HWND parent,
                 DLGPROC proc, LPARAM param) {
  // Without a parsed template, or when creation fails, the result is -1, and the owner has not
  // been disabled.
  if (!t) return -1;
  HWND owner = nullptr;
  {
    std::lock_guard lock(store().mutex);
    // The owner is the top-level window, so disabling it blocks the whole window even when the
    // caller passed a child control.
    if (Window* o = topLevelOfLocked(findLocked(parent))) owner = o->hwnd;
  }
  HWND dialog = createDialog(instance, *t, owner, proc, param);
  if (!dialog) return -1;
  // An owner that was already disabled stays so afterwards. A nested modal dialog thus does not
  // enable a window that an outer one had blocked.
  bool reenable = owner && IsWindowEnabled(owner);
  if (reenable) EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOW);
  auto state = [&]() -> std::shared_ptr<DialogState> {
    std::lock_guard lock(store().mutex);
    Window* w = findLocked(dialog);
    return w ? w->dialog : nullptr;
  };
  // The shared pointer keeps the state alive after the window is gone, so a result set by
  // EndDialog can still be read.
  std::shared_ptr<DialogState> s = state();
  runModalLoop(dialog, [&] { return !IsWindow(dialog) || !s || s->ended; });
  // If the window was destroyed or WM_QUIT arrived without EndDialog, the result is 0.
  INT_PTR result = s && s->ended ? s->result : 0;
  if (reenable) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

}  // namespace

extern "C" INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance,
                                                  LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                                  DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  CE_PLATFORM_CALL("DialogBoxIndirectParamW");
  if (!hDialogTemplate) return -1;
  return runModal(hInstance, parseOrTrace(templateBytes(hInstance, hDialogTemplate)), hWndParent,
                  lpDialogFunc, dwInitParam);
}

extern "C" INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName,
                                          HWND hWndParent, DLGPROC lpDialogFunc,
                                          LPARAM dwInitParam) {
  CE_PLATFORM_CALL("DialogBoxParamW");
  auto bytes = ce::resources::find(hInstance, lpTemplateName, RT_DIALOG);
  if (!bytes) return -1;
  return runModal(hInstance, parseOrTrace(*bytes), hWndParent, lpDialogFunc, dwInitParam);
}

extern "C" BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  CE_PLATFORM_CALL("EndDialog");
  std::lock_guard lock(store().mutex);
  Window* w = checkLocked(hDlg);
  if (!w || !w->dialog) return FALSE;
  // The modal loop destroys the dialog once the owner is enabled again, so that the
  // activation goes back to the owner.
  w->dialog->ended = true;
  w->dialog->result = nResult;
  // The modal loop may be waiting in GetMessageW and looks at the ended flag just between
  // messages.
  wakeLocked(*w);
  return TRUE;
}
