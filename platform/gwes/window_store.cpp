#include "gwes/window_store.h"

#include <cwctype>

#include "gwes/lifecycle.h"
#include "gwes/metrics.h"
#include "kernel/scheduler/platform_call.h"

namespace ce::gwes {

Store& store() {
  // A local static is initialised once even when threads race here, so reaching the mutex needs no
  // lock.
  static Store* s = new Store;
  return *s;
}

Window* findLocked(HWND hwnd) {
  auto& windows = store().windows;
  auto it = windows.find(hwnd);
  return it == windows.end() ? nullptr : it->second.get();
}

Window* checkLocked(HWND hwnd) {
  Window* w = findLocked(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

namespace {

// Ends the thread's part in the window system when the host thread ends.
struct QueueGuard {
  std::shared_ptr<Queue> queue;
  // Runs at thread exit; the queue is null when the thread never asked for one.
  ~QueueGuard() {
    if (queue) threadEnded(queue);
  }
};

thread_local QueueGuard tGuard;

}  // namespace

// The thread-local guard and the store share ownership of the queue, so later calls on this thread
// return the same one.
std::shared_ptr<Queue> currentQueueLocked() {
  if (tGuard.queue) return tGuard.queue;
  auto q = std::make_shared<Queue>();
  q->thread = std::this_thread::get_id();
  q->serial = store().nextQueue++;
  store().queues[q->serial] = q;
  tGuard.queue = q;
  return q;
}

std::shared_ptr<Queue> queueForLocked(HWND hwnd) {
  if (!hwnd) return currentQueueLocked();
  Window* w = checkLocked(hwnd);
  return w ? w->queue : nullptr;
}

void wakeLocked(Window& w) {
  if (w.queue) w.queue->wake.notifyAll();
}

bool isTopLevel(const Window& w) {
  return w.parent == nullptr;
}

// A parent handle that no longer resolves gives null, not the last window found.
Window* topLevelOfLocked(Window* w) {
  while (w && w->parent) w = findLocked(w->parent);
  return w;
}

bool isVisibleLocked(const Window& w) {
  const Window* cur = &w;
  while (cur) {
    // A window being destroyed counts as hidden, and so does everything below it.
    if (!(cur->style & WS_VISIBLE) || cur->destroying) return false;
    cur = cur->parent ? findLocked(cur->parent) : nullptr;
  }
  return true;
}

bool isAncestorLocked(HWND ancestor, HWND hwnd) {
  for (Window* w = findLocked(hwnd); w; w = w->parent ? findLocked(w->parent) : nullptr)
    if (w->hwnd == ancestor) return true;
  return false;
}

std::vector<HWND> subtreeLocked(HWND hwnd) {
  std::vector<HWND> out{hwnd};
  // The list grows while it is walked, so it uses an index; insertion may invalidate iterators.
  // With children B and C of A, and D of B, the result is A, B, C, D.
  for (size_t i = 0; i < out.size(); ++i)
    if (Window* w = findLocked(out[i]))
      out.insert(out.end(), w->children.begin(), w->children.end());
  return out;
}

int frameWidth(const Window& w) {
  // DS_MODALFRAME is tested on dialogs alone, because the low style bits mean different things for
  // each class.
  if ((w.style & (WS_DLGFRAME | WS_THICKFRAME)) || (w.dialog && (w.style & DS_MODALFRAME)))
    return kDialogFrame;
  if (w.style & WS_BORDER) return kBorder;
  return 0;
}

int captionHeight(const Window& w) {
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME; either one alone gives no caption.
  return (w.style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
}

RECT windowScreenRectLocked(const Window& w) {
  if (!w.parent) return w.rect;
  Window* p = findLocked(w.parent);
  if (!p) return w.rect;
  // Recurses through the parent's client rectangle up to the top level: a child at x 10 in a
  // client area starting at 103 lands at 113.
  POINT o = clientOriginLocked(*p);
  return offset(w.rect, o.x, o.y);
}

RECT clientScreenRectLocked(const Window& w) {
  RECT r = windowScreenRectLocked(w);
  int f = frameWidth(w);
  r.left += f;
  r.right -= f;
  r.top += f + captionHeight(w);
  r.bottom -= f;
  // Keeps small windows from inverting: from 0 to 4 with a frame of 3, left 3 and right 1 become 3
  // and 3.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

POINT clientOriginLocked(const Window& w) {
  RECT r = clientScreenRectLocked(w);
  return POINT{r.left, r.top};
}

LRESULT callWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard lock(store().mutex);
    Window* w = findLocked(hwnd);
    if (!w) return 0;
    // Copied out under the lock, so the window may be destroyed while its procedure runs.
    proc = w->proc;
  }
  ce::sched::detail::CallbackScope callee;
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

std::string utf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The second
      // unit is then skipped.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  // Equal lengths also keep the index within b below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

}  // namespace ce::gwes
