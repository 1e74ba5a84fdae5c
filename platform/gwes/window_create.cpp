// Creating and destroying windows.
#include <algorithm>

#include <ce/live_counts.h>
#include <ce/trace.h>

#include "gdi/gdi_internal.h"
#include "gwes/accelerators.h"
#include "gwes/classes.h"
#include "gwes/lifecycle.h"
#include "gwes/painting.h"
#include "gwes/taskbar_buttons.h"
#include "gwes/timers.h"
#include "kernel/scheduler/platform_call.h"

namespace ce::gwes {

namespace {

// Trace lines are written once the lock is released: a trace sink may look at windows.
using TraceLines = std::vector<std::string>;

std::string windowLine(const char* what, const Window& w) {
  return std::string(what) + " class=\"" + utf8(w.cls->name) + "\" title=\"" + utf8(w.title) + "\"";
}

void emitAll(const TraceLines& lines) {
  for (const std::string& line : lines) ce::trace::emit("window", line);
}

// The desktop goes to the very back. Other windows enter at the front, and reorderLocked then puts
// them behind the topmost ones unless they are topmost themselves.
void insertTopLevelLocked(Window& w) {
  auto& list = store().topLevels;
  if (w.desktop) {
    list.push_back(w.hwnd);
    return;
  }
  list.insert(list.begin(), w.hwnd);
  reorderLocked(w, HWND_TOP);
}

// Unlink the windows (children before parents) and drop what belonged to them.
void removeLocked(const std::vector<HWND>& subtree, TraceLines& lines) {
  Store& s = store();
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    Window* w = findLocked(*it);
    if (!w) continue;
    removeTimersOfLocked(*w);
    auto& posted = w->queue->posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(),
                                [&](const MSG& m) { return m.hwnd == w->hwnd; }),
                 posted.end());
    for (const Window::LiveDC& live : w->dcs)
      ce::gdi::setVisibleRegion(live.dc, clientOriginLocked(*w), {});
    if (w->traced) {
      lines.push_back(windowLine("destroyed", *w));
      taskbar_buttons::windowsChangedLocked();
    }
    if (s.focus == w->hwnd) s.focus = nullptr;
    if (s.capture == w->hwnd) s.capture = nullptr;
    if (s.active == w->hwnd) s.active = nullptr;
    auto& siblings =
        w->parent && findLocked(w->parent) ? findLocked(w->parent)->children : s.topLevels;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w->hwnd), siblings.end());
    s.windows.erase(w->hwnd);
    ce::live::adjust("windows", -1);
  }
}

}  // namespace

// Enters the window in the store under the lock, then sends its first messages with the lock
// released, because the window procedure may itself call functions that take it. The procedure may
// also destroy the window, so it is looked up again afterwards.
HWND createWindow(const CreateParams& p) {
  HWND hwnd;
  LPCWSTR className;
  {
    std::lock_guard lock(store().mutex);
    auto cls = findClassLocked(p.className, p.instance);
    if (!cls) {
      SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
      return nullptr;
    }
    Window* parent = nullptr;
    if (p.parent && !(parent = checkLocked(p.parent))) return nullptr;
    if ((p.style & WS_CHILD) && !parent) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto w = std::make_unique<Window>();
    hwnd = reinterpret_cast<HWND>(store().nextHandle);
    store().nextHandle += 4;
    w->hwnd = hwnd;
    w->cls = cls;
    w->proc = cls->proc;
    w->title = p.title ? p.title : u"";
    // The window starts hidden, and ShowWindow sets the bit at the end. Were it set already,
    // ShowWindow would take the window for shown and neither paint it nor tell the taskbar.
    w->style = p.style & ~WS_VISIBLE;
    w->exStyle = p.exStyle;
    // A negative size counts as 0: x 10 with width -5 gives left and right both 10.
    w->rect = RECT{p.x, p.y, p.x + std::max(p.width, 0), p.y + std::max(p.height, 0)};
    w->instance = p.instance;
    // The creating thread's queue. It also settles who may destroy the window: DestroyWindow
    // refuses other threads.
    w->queue = currentQueueLocked();
    w->dialog = p.dialog;
    w->noActivate = p.noActivate;
    w->desktop = p.desktop;
    className = cls->name.c_str();
    // The pointer is about to move into the store, but the Window itself stays where it is.
    Window& ref = *w;
    store().windows[hwnd] = std::move(w);
    if (p.style & WS_CHILD) {
      ref.parent = p.parent;
      // For a child window the menu argument carries its control id.
      ref.id = reinterpret_cast<UINT_PTR>(p.menu);
      parent->children.push_back(hwnd);
    } else {
      // An owner is always a top-level window: naming a button as parent makes the window holding
      // that button the owner.
      if (parent) ref.owner = topLevelOfLocked(parent)->hwnd;
      insertTopLevelLocked(ref);
    }
  }
  ce::live::adjust("windows", 1);

  // CREATESTRUCTW has height before width and y before x, and its style still includes WS_VISIBLE
  // if that was asked for.
  CREATESTRUCTW cs{p.param,  p.instance, p.menu,
                   p.parent, p.height,   p.width,
                   p.y,      p.x,        static_cast<LONG>(p.style),
                   p.title,  className,  p.exStyle};
  if (callWindowProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    // Set after DestroyWindow, whose own calls could change the last error.
    SetLastError(ERROR_GEN_FAILURE);
    return nullptr;
  }
  TraceLines lines;
  {
    std::lock_guard lock(store().mutex);
    Window* w = findLocked(hwnd);
    if (!w) return nullptr;
    if (isTopLevel(*w)) {
      w->traced = true;
      lines.push_back(windowLine("created", *w));
    }
  }
  emitAll(lines);
  callWindowProc(hwnd, WM_SIZE, 0, MAKELPARAM(std::max(p.width, 0), std::max(p.height, 0)));
  callWindowProc(hwnd, WM_MOVE, 0, MAKELPARAM(p.x, p.y));
  if (p.style & WS_VISIBLE) ShowWindow(hwnd, p.noActivate ? SW_SHOWNA : SW_SHOW);
  // Null when one of the messages above led the procedure to destroy the window.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Calls the procedure directly on the window's own thread and posts to any other, so the caller
// never waits for another thread. The lock is released first in both cases.
void notify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  bool direct;
  {
    std::lock_guard lock(store().mutex);
    Window* w = findLocked(hwnd);
    if (!w) return;
    direct = w->queue->thread == std::this_thread::get_id();
  }
  if (direct)
    callWindowProc(hwnd, message, wParam, lParam);
  else
    PostMessageW(hwnd, message, wParam, lParam);
}

// The thread can no longer run window procedures, so its windows go without a WM_DESTROY.
void threadEnded(const std::shared_ptr<Queue>& queue) {
  TraceLines lines;
  {
    std::lock_guard lock(store().mutex);
    Store& s = store();
    // Its top-level windows, and children it made inside other threads' windows.
    std::vector<HWND> mine;
    // The handles are gathered first because removal changes the map being walked. Each is looked
    // up again below, as it may have gone with the subtree of an earlier one.
    for (auto& [h, w] : s.windows)
      if (w->queue == queue) mine.push_back(h);
    for (HWND h : mine)
      if (Window* w = findLocked(h)) {
        hideLocked(*w);
        removeLocked(subtreeLocked(h), lines);
      }
    queue->alive = false;
    // Marked as done so that a sender does not wait for an answer that can't come; waking all
    // queues below lets such a sender look again.
    for (auto& sent : queue->sent) sent->done = true;
    queue->sent.clear();
    for (auto& [serial, q] : s.queues) q->wake.notifyAll();
    removeTimersOfQueueLocked(*queue);
    removeThreadClassesLocked(queue->thread);
    s.queues.erase(queue->serial);
    if (!s.active) activateNextLocked(nullptr);
    refreshDCsLocked();
  }
  destroyAcceleratorsOfThread(queue->thread);
  emitAll(lines);
}

}  // namespace ce::gwes

using namespace ce::gwes;

extern "C" HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName,
                                       DWORD dwStyle, int X, int Y, int nWidth, int nHeight,
                                       HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                       LPVOID lpParam) {
  CE_PLATFORM_CALL("CreateWindowExW");
  CreateParams p;
  p.exStyle = dwExStyle;
  p.className = lpClassName;
  p.title = lpWindowName;
  p.style = dwStyle;
  p.x = X;
  p.y = Y;
  p.width = nWidth;
  p.height = nHeight;
  p.parent = hWndParent;
  p.menu = hMenu;
  p.instance = hInstance;
  p.param = lpParam;
  return createWindow(p);
}

extern "C" BOOL WINAPI DestroyWindow(HWND hWnd) {
  CE_PLATFORM_CALL("DestroyWindow");
  // Gathered first and destroyed after the lock is released, since each destruction changes the
  // top-level list and calls window procedures.
  std::vector<HWND> owned;
  {
    std::lock_guard lock(store().mutex);
    Window* w = checkLocked(hWnd);
    if (!w) return FALSE;
    if (w->queue->thread != std::this_thread::get_id()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A WM_DESTROY handler that destroys its window again ends here and does not recurse.
    if (w->destroying) return TRUE;
    for (HWND h : store().topLevels)
      if (Window* o = findLocked(h); o && o->owner == hWnd && !o->destroying) owned.push_back(h);
  }
  for (HWND h : owned) DestroyWindow(h);

  std::vector<HWND> subtree;
  HWND owner = nullptr;
  {
    std::lock_guard lock(store().mutex);
    Window* w = findLocked(hWnd);
    // Looked up again: a handler run for an owned window may have destroyed this one.
    if (!w || w->destroying) return TRUE;
    owner = w->owner;
    // Hidden while still linked, so what lies beneath is repainted and activation moves on before
    // the procedures run.
    hideLocked(*w);
    subtree = subtreeLocked(hWnd);
    // The whole subtree is marked before the first WM_DESTROY, so a handler that calls
    // DestroyWindow on one of its children gets TRUE and nothing is destroyed twice.
    for (HWND h : subtree) findLocked(h)->destroying = true;
  }
  // The windows are still in the store here, so handlers can use their handles; removal follows
  // once all have been told.
  for (HWND h : subtree) callWindowProc(h, WM_DESTROY, 0, 0);
  TraceLines lines;
  {
    std::lock_guard lock(store().mutex);
    removeLocked(subtree, lines);
    // Hiding may have found no window to activate, so it is tried once more, the owner first.
    if (!store().active) activateNextLocked(owner);
    refreshDCsLocked();
  }
  emitAll(lines);
  return TRUE;
}
