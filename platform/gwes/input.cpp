// mouse_event and keybd_event feed one queue; the input thread turns the events into
// messages for the window under the pointer, the capture, or the focus.
#include "gwes/input.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <deque>
#include <memory>
#include <mutex>

#include <ce/clock.h>
#include <ce/scheduler.h>
#include <ce/screen.h>
#include <ce/trace.h>
#include <ce/windows_host.h>

#include "gwes/frame.h"
#include "gwes/keyboard.h"
#include "gwes/lifecycle.h"
#include "gwes/messages.h"
#include "kernel/scheduler/platform_call.h"

namespace ce::gwes {

namespace {

// `pointer` tells the two kinds apart. `pos` is filled for both, while `vk` and `scan` stay 0 for
// pointer events.
struct InputEvent {
  bool pointer;
  DWORD flags;
  POINT pos;
  BYTE vk;
  BYTE scan;
};

using PointerObserver = std::function<void(DWORD, int, int)>;

struct Input {
  std::mutex mutex;
  ce::sched::Condition changed;
  std::deque<InputEvent> events;
  bool busy = false;
  int awaitingProcessed = 0;                         // in waitInputProcessed
  std::unique_ptr<ce::sched::ServiceThread> thread;  // from the first event on
  POINT pos{0, 0};  // where the pointer is, as the callers of mouse_event left it
  std::vector<std::pair<int, PointerObserver>> observers;
  int nextObserver = 1;
  // Held while observers run, so that once removed an observer is never called again, and
  // while one is added or removed: mouse_event calls them from the list itself.
  std::mutex observing;
  std::atomic<size_t> observerCount{0};  // set under observing and mutex
};

// Allocated and kept for the life of the process, so the input thread can still use it while
// static objects are destroyed.
Input& input() {
  static Input* in = new Input;
  return *in;
}

// State of the input thread only.
struct Pointer {
  // Starts off the screen, so that a first move to 0,0 still counts as one.
  POINT lastReported{-1, -1};
  bool left = false;
  bool right = false;
  // The caption button that was pressed and now awaits its release. Both fields are set together
  // and cleared together.
  HWND captionPress = nullptr;
  HitArea captionButton = HitArea::None;
  bool keys[256] = {};
};

Pointer& pointer() {
  static Pointer* p = new Pointer;
  return *p;
}

// Right and bottom are exclusive: a rectangle from 0 to 10 contains 9 but not 10, so adjoining
// windows never share a point.
bool contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool usable(const Window& w) {
  return (w.style & WS_VISIBLE) && !(w.style & WS_DISABLED) && !w.destroying;
}

WPARAM keyFlags(const Pointer& p) {
  WPARAM flags = 0;
  if (p.left) flags |= MK_LBUTTON;
  if (p.right) flags |= MK_RBUTTON;
  if (p.keys[VK_SHIFT]) flags |= MK_SHIFT;
  if (p.keys[VK_CONTROL]) flags |= MK_CONTROL;
  return flags;
}

// The caller holds the store's mutex. lParam gets client coordinates, and the SHORT casts keep
// negative ones intact: with capture, x = 5 against a client origin of 20 gives -15, stored as
// 0xFFF1. The MSG itself carries the screen position. `lastReported` changes only when a message
// is really posted, so a move that reached no window does not suppress a later one.
void postPointerLocked(HWND target, UINT message, POINT pos) {
  Window* w = findLocked(target);
  if (!w) return;
  POINT o = clientOriginLocked(*w);
  LPARAM lp = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(pos.x - o.x)),
                         static_cast<WORD>(static_cast<SHORT>(pos.y - o.y)));
  postLocked(*w->queue, MSG{target, message, keyFlags(pointer()), lp, ce::clock::nowMs(), pos});
  pointer().lastReported = pos;
}

// The window that takes a pointer message at `pos`, none for the frame and caption.
HWND pointerTargetLocked(POINT pos) {
  // Capture comes before hit testing, so the capturing window gets messages even for points
  // outside it.
  if (store().capture) return store().capture;
  Hit hit = hitTestLocked(pos);
  Window* top = findLocked(hit.top);
  if (!top || (top->style & WS_DISABLED)) return nullptr;
  return hit.area == HitArea::Client ? hit.target : nullptr;
}

// Serves both mouse buttons. A press on a caption button posts nothing; it is only remembered, and
// buttonUpLocked decides whether it becomes a click. A disabled top-level window swallows the
// press without being activated.
void buttonDownLocked(POINT pos, UINT message) {
  if (store().capture) {
    postPointerLocked(store().capture, message, pos);
    return;
  }
  Hit hit = hitTestLocked(pos);
  Window* top = findLocked(hit.top);
  if (!top || (top->style & WS_DISABLED)) return;
  if (!top->noActivate && !top->desktop) activateLocked(*top);
  if (hit.area == HitArea::Client) {
    postPointerLocked(hit.target, message, pos);
  } else if (hit.area == HitArea::CloseButton || hit.area == HitArea::OkButton) {
    pointer().captionPress = hit.top;
    pointer().captionButton = hit.area;
  }
}

void buttonUpLocked(POINT pos, UINT message) {
  Pointer& p = pointer();
  if (store().capture) {
    postPointerLocked(store().capture, message, pos);
    return;
  }
  if (p.captionPress) {
    Hit hit = hitTestLocked(pos);
    Window* top = findLocked(p.captionPress);
    // The click counts only if the release falls on the same button of the same window. Released
    // anywhere else, the press is dropped without a message.
    if (top && hit.top == p.captionPress && hit.area == p.captionButton) {
      if (hit.area == HitArea::CloseButton)
        postLocked(*top->queue, MSG{top->hwnd, WM_CLOSE, 0, 0, ce::clock::nowMs(), pos});
      else
        postLocked(*top->queue, MSG{top->hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0,
                                    ce::clock::nowMs(), pos});
    }
    p.captionPress = nullptr;
    p.captionButton = HitArea::None;
    return;
  }
  // Without capture the release goes to the window now under the pointer, which need not be the
  // one that got the press.
  if (HWND target = pointerTargetLocked(pos)) postPointerLocked(target, message, pos);
}

// One event may carry several flags. The move is handled first, so that a window sees the pointer
// arrive before the press. The checks of `left` and `right` drop a second press without a release
// between, and a release without a press. The button state changes before posting, so a press
// message includes its own MK_ flag and a release message does not.
void pointerEventLocked(const InputEvent& e) {
  Pointer& p = pointer();
  POINT pos = e.pos;
  bool moved = pos.x != p.lastReported.x || pos.y != p.lastReported.y;
  if ((e.flags & MOUSEEVENTF_MOVE) && moved)
    if (HWND target = pointerTargetLocked(pos)) postPointerLocked(target, WM_MOUSEMOVE, pos);
  if ((e.flags & MOUSEEVENTF_LEFTDOWN) && !p.left) {
    p.left = true;
    buttonDownLocked(pos, WM_LBUTTONDOWN);
  }
  if ((e.flags & MOUSEEVENTF_LEFTUP) && p.left) {
    p.left = false;
    buttonUpLocked(pos, WM_LBUTTONUP);
  }
  if ((e.flags & MOUSEEVENTF_RIGHTDOWN) && !p.right) {
    p.right = true;
    buttonDownLocked(pos, WM_RBUTTONDOWN);
  }
  if ((e.flags & MOUSEEVENTF_RIGHTUP) && p.right) {
    p.right = false;
    buttonUpLocked(pos, WM_RBUTTONUP);
  }
}

void keyEventLocked(const InputEvent& e) {
  Pointer& p = pointer();
  bool up = e.flags & KEYEVENTF_KEYUP;
  // Looks at the event's own key too, so that both the press and the release of Alt count as
  // system keys.
  bool alt = p.keys[VK_MENU] || e.vk == VK_MENU;
  // Recorded before the target is looked up, so the modifier state stays right even when no window
  // takes the key.
  p.keys[e.vk] = !up;
  Store& s = store();
  HWND target = s.focus ? s.focus : s.active;
  Window* w = findLocked(target);
  if (!w) return;
  UINT message = alt ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
  // The repeat count 1 is in the low word and the scan code starts at bit 16. Pressing Shift with
  // scan code 0x2A gives 0x002A0001, and kShiftDownBit makes it 0x022A0001, because the key table
  // already holds this press.
  LPARAM lp = 1 | (static_cast<LPARAM>(e.scan) << 16);
  if (alt) lp |= kAltDownBit;
  if (p.keys[VK_SHIFT]) lp |= kShiftDownBit;
  if (p.keys[VK_CONTROL]) lp |= kControlDownBit;
  // Bits 30 and 31 mark a key that was down before and is now being released.
  if (up) lp |= static_cast<LPARAM>(0xC0000000u);
  postLocked(*w->queue, MSG{target, message, e.vk, lp, ce::clock::nowMs(), e.pos});
}

constexpr ce::sched::WaitLabel kInputLabel{"input events"};

// Under in.mutex, released meanwhile: works off the first event.
void processFirst(Input& in, std::unique_lock<std::mutex>& lock) {
  const InputEvent e = in.events.front();
  in.events.pop_front();
  in.busy = true;
  lock.unlock();
  {
    std::lock_guard windows(store().mutex);
    if (e.pointer)
      pointerEventLocked(e);
    else
      keyEventLocked(e);
  }
  lock.lock();
  in.busy = false;
  // Only waitInputProcessed waits for this: the input thread itself is here, not waiting.
  if (in.awaitingProcessed) in.changed.notifyAll();
}

void inputThread() {
  Input& in = input();
  std::unique_lock lock(in.mutex);
  in.busy = false;
  in.changed.notifyAll();
  for (;;) {
    in.changed.waitFor(lock, ce::sched::kForeverMs, kInputLabel,
                       [&] { return !in.events.empty(); });
    processFirst(in, lock);
  }
}

// Goes on as inputThread() would: the events only post messages and move the focus.
bool resumeInput() {
  Input& in = input();
  std::unique_lock lock(in.mutex);
  while (!in.events.empty()) processFirst(in, lock);
  return in.changed.park(lock, ce::sched::kForever, kInputLabel);
}

// Under in.mutex.
void enqueueLocked(Input& in, const InputEvent& e) {
  if (!in.thread)
    in.thread = std::make_unique<ce::sched::ServiceThread>(
        "input", ce::sched::kServicePriority, inputThread,
        ce::sched::Resume{&in.changed, resumeInput});
  in.events.push_back(e);
  in.changed.notifyAll();
}

void enqueue(const InputEvent& e) {
  Input& in = input();
  std::lock_guard lock(in.mutex);
  enqueueLocked(in, e);
}

// "mouse_event 0x8001 32768 16384": the flags in upper-case hexadecimal, the coordinates
// in decimal. Written into the caller's buffer, as each event makes one.
std::string_view mouseEventLine(char (&text)[64], DWORD flags, DWORD dx, DWORD dy) {
  static const char digits[] = "0123456789ABCDEF";
  const std::string_view prefix = "mouse_event 0x";
  char* out = std::copy(prefix.begin(), prefix.end(), text);
  int shift = 28;
  while (shift > 0 && !(flags >> shift & 0xF)) shift -= 4;
  for (; shift >= 0; shift -= 4) *out++ = digits[flags >> shift & 0xF];
  for (DWORD value : {dx, dy}) {
    *out++ = ' ';
    out = std::to_chars(out, std::end(text), value).ptr;
  }
  return {text, static_cast<size_t>(out - text)};
}

}  // namespace

// The first visible top-level window in the store's order that contains the point decides, even if
// it is disabled; callers check that themselves. Inside its client area the search descends from
// child to child, and a hidden or disabled child is passed over, leaving what lies behind it or
// the parent as target. Points outside the client area count as caption unless they fall on a
// button, so the frame does too.
Hit hitTestLocked(POINT pos) {
  for (HWND t : store().topLevels) {
    Window* w = findLocked(t);
    if (!w || !(w->style & WS_VISIBLE) || w->destroying) continue;
    if (!contains(windowScreenRectLocked(*w), pos)) continue;
    Hit hit{t, t, HitArea::Caption};
    if (contains(clientScreenRectLocked(*w), pos)) {
      hit.area = HitArea::Client;
      Window* cur = w;
      for (bool deeper = true; deeper;) {
        deeper = false;
        for (HWND c : cur->children) {
          Window* cw = findLocked(c);
          if (cw && usable(*cw) && contains(windowScreenRectLocked(*cw), pos) &&
              contains(clientScreenRectLocked(*cur), pos)) {
            // Leaves the loop over the old parent's children and starts again with those of the
            // child just found.
            cur = cw;
            deeper = true;
            break;
          }
        }
      }
      hit.target = cur->hwnd;
      return hit;
    }
    CaptionButtons b = captionButtonsLocked(*w);
    if (b.hasClose && contains(b.close, pos)) hit.area = HitArea::CloseButton;
    if (b.hasOk && contains(b.ok, pos)) hit.area = HitArea::OkButton;
    return hit;
  }
  return Hit{};
}

}  // namespace ce::gwes

using namespace ce::gwes;

extern "C" void WINAPI mouse_event(DWORD dwFlags, DWORD dx, DWORD dy, DWORD dwData,
                                   ULONG_PTR dwExtraInfo) {
  CE_PLATFORM_CALL("mouse_event");
  char text[64];
  ce::trace::emit("pointer", mouseEventLine(text, dwFlags, dx, dy));
  Input& in = input();
  POINT pos;
  // Held while the observers run; the list changes only under it. With none, an event
  // needs in.mutex only: an observer added before this call has made the count nonzero.
  std::unique_lock<std::mutex> observing;
  if (in.observerCount.load(std::memory_order_acquire) != 0)
    observing = std::unique_lock(in.observing);
  {
    std::lock_guard lock(in.mutex);
    // Absolute coordinates place the pointer with every event, so a button event lands
    // where its coordinates say; relative ones move it only with MOUSEEVENTF_MOVE.
    if (dwFlags & MOUSEEVENTF_ABSOLUTE) {
      int w = ce::screen::width(), h = ce::screen::height();
      in.pos.x = std::clamp<int64_t>(int64_t(dx) * w / 65536, 0, std::max(w - 1, 0));
      in.pos.y = std::clamp<int64_t>(int64_t(dy) * h / 65536, 0, std::max(h - 1, 0));
    } else if (dwFlags & MOUSEEVENTF_MOVE) {
      in.pos.x = std::clamp<int>(in.pos.x + static_cast<int32_t>(dx), 0, ce::screen::width() - 1);
      in.pos.y = std::clamp<int>(in.pos.y + static_cast<int32_t>(dy), 0, ce::screen::height() - 1);
    }
    pos = in.pos;
    // With no observer to call first, the event is queued under this same lock; one added
    // while this call ran sees the next event.
    if (!observing.owns_lock() || in.observers.empty()) {
      enqueueLocked(in, InputEvent{true, dwFlags, pos, 0, 0});
      return;
    }
  }
  for (auto& [id, o] : in.observers) o(dwFlags, pos.x, pos.y);
  enqueue(InputEvent{true, dwFlags, pos, 0, 0});
}

extern "C" void WINAPI keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo) {
  CE_PLATFORM_CALL("keybd_event");
  // A key message carries where the pointer was when the key was pressed.
  Input& in = input();
  POINT pos;
  {
    std::lock_guard lock(in.mutex);
    pos = in.pos;
  }
  enqueue(InputEvent{false, dwFlags, pos, bVk, bScan});
}

namespace ce::windows {

std::function<void()> observePointer(std::function<void(DWORD flags, int x, int y)> observer) {
  Input& in = input();
  std::lock_guard observing(in.observing);
  std::lock_guard lock(in.mutex);
  int id = in.nextObserver++;
  in.observers.emplace_back(id, std::move(observer));
  in.observerCount.store(in.observers.size(), std::memory_order_release);
  return [id] {
    Input& in = input();
    std::lock_guard observing(in.observing);
    std::lock_guard lock(in.mutex);
    std::erase_if(in.observers, [&](auto& entry) { return entry.first == id; });
    in.observerCount.store(in.observers.size(), std::memory_order_release);
  };
}

void waitInputProcessed() {
  Input& in = input();
  std::unique_lock lock(in.mutex);
  ++in.awaitingProcessed;
  in.changed.waitFor(lock, ce::sched::kForeverMs, {"the input events' processing"},
                     [&] { return in.events.empty() && !in.busy; });
  --in.awaitingProcessed;
}

}  // namespace ce::windows
