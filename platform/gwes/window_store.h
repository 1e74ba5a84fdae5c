// The window system's state: classes, windows, thread queues, focus, capture and the
// active window. One lock guards all of it; functions named ...Locked expect the caller
// to hold it, and no window procedure is ever called while it is held.
#pragma once
#include <ce/scheduler.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <windows.h>

#include "gwes/region.h"

namespace ce::gwes {

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HBRUSH background = nullptr;
  HICON icon = nullptr;
  bool system = false;  // built into the platform, never removed
  std::thread::id registeredBy;
};

struct Queue;

struct SentMessage {
  std::shared_ptr<Queue> sender;  // woken when the message has been answered
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  int64_t dueMs;  // device time without the tick count's wrap
};

// The message queue of one host thread.
struct Queue {
  std::thread::id thread;
  uint64_t serial = 0;  // the order queues came in
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  bool alive = true;
  ce::sched::Condition wake;
};

struct DialogState;
struct ControlState;
struct MessageBoxState;

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  std::u16string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // relative to the parent's client area; screen coordinates for top level
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::vector<HWND> children;  // z-order, top first
  UINT_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::shared_ptr<Queue> queue;
  std::map<int, LONG_PTR> longs;  // GWL_USERDATA and the extra window bytes
  Region update;                  // client coordinates
  bool erase = false;
  bool ncDirty = false;  // caption and frame need drawing
  // A live device context of the window: GetDC's draws on all that is visible of it,
  // BeginPaint's on what is visible of its update region (screen coordinates).
  struct LiveDC {
    HDC dc;
    std::optional<Region> paint;
  };
  std::vector<LiveDC> dcs;  // kept in step with the visible region as windows come and go
  bool destroying = false;
  bool traced = false;      // a "created" trace line was written
  bool noActivate = false;  // shell windows never take the activation
  bool desktop = false;     // always at the bottom
  HICON iconBig = nullptr;
  HICON iconSmall = nullptr;
  HFONT font = nullptr;  // set by WM_SETFONT; not owned
  std::shared_ptr<DialogState> dialog;
  std::shared_ptr<ControlState> control;
  std::shared_ptr<MessageBoxState> messageBox;
};

struct Store {
  std::mutex mutex;
  std::unordered_map<HWND, std::unique_ptr<Window>> windows;
  std::vector<HWND> topLevels;  // z-order, top first
  std::vector<std::shared_ptr<WindowClass>> classes;
  std::map<uint64_t, std::shared_ptr<Queue>> queues;  // by serial, so they are woken in order
  uint64_t nextQueue = 1;
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  uintptr_t nextHandle = 0x10000;
  ATOM nextAtom = 0xC000;
};

// Never destroyed: threads may still run while the process ends.
Store& store();

Window* findLocked(HWND hwnd);
// As findLocked, and sets ERROR_INVALID_WINDOW_HANDLE when there is no such window.
Window* checkLocked(HWND hwnd);
// The queue of the calling thread, made on first use.
std::shared_ptr<Queue> currentQueueLocked();
// The queue of `hwnd`'s thread, or the caller's for a null window; null (with
// ERROR_INVALID_WINDOW_HANDLE) when there is no such window.
std::shared_ptr<Queue> queueForLocked(HWND hwnd);
void wakeLocked(Window& w);

bool isTopLevel(const Window& w);
Window* topLevelOfLocked(Window* w);
bool isVisibleLocked(const Window& w);  // it and every ancestor have WS_VISIBLE
bool isAncestorLocked(HWND ancestor, HWND hwnd);
// The window and every descendant, parents before children.
std::vector<HWND> subtreeLocked(HWND hwnd);

// Geometry: nonclient sizes by style, rectangles in screen coordinates.
int frameWidth(const Window& w);
int captionHeight(const Window& w);
RECT windowScreenRectLocked(const Window& w);
RECT clientScreenRectLocked(const Window& w);
POINT clientOriginLocked(const Window& w);

// Call a window's procedure without the lock held (0 when the window is gone).
LRESULT callWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

std::string utf8(std::u16string_view text);
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace ce::gwes
