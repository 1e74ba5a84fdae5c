#include "gwes/messages.h"

#include <ce/clock.h>

#include "gwes/keyboard.h"
#include "gwes/painting.h"
#include "gwes/timers.h"
#include "kernel/scheduler/platform_call.h"
#include "kernel/threads.h"

namespace ce::gwes {

namespace {

// A range of 0 to 0 means no filter; otherwise both ends are included.
bool inRange(UINT message, UINT min, UINT max) {
  return (min == 0 && max == 0) || (message >= min && message <= max);
}

// Run the messages other threads sent to this one; the lock is released around each call.
void runSentLocked(std::unique_lock<std::mutex>& lock, Queue& q) {
  while (!q.sent.empty()) {
    auto sent = q.sent.front();
    // Removed before the lock is released: the procedure may come back here through a nested read
    // or send, and must not find the same message again.
    q.sent.pop_front();
    lock.unlock();
    LRESULT result = callWindowProc(sent->hwnd, sent->message, sent->wParam, sent->lParam);
    lock.lock();
    sent->result = result;
    sent->done = true;
    sent->sender->wake.notifyAll();
  }
}

// Takes the first visible window of this queue that needs painting, going through the top-level
// windows in store order and each one's subtree.
HWND paintCandidateLocked(const Queue& q, HWND filter) {
  for (HWND top : store().topLevels)
    for (HWND h : subtreeLocked(top)) {
      Window* w = findLocked(h);
      if (!w || w->queue.get() != &q || !needsPaint(*w) || !isVisibleLocked(*w)) continue;
      if (filter && h != filter) continue;
      return h;
    }
  return nullptr;
}

// A thread terminated while it waits for messages ends here, with nothing more dispatched.
void endIfTerminatedLocked(std::unique_lock<std::mutex>& lock) {
  if (!ce::kernel::currentThread().mustEnd()) return;
  // The next call may not return, and the store must not stay locked by a thread that has ended.
  lock.unlock();
  ce::kernel::endIfTerminated();
  lock.lock();
}

// TerminateThread's wake-up for a thread blocked in GetMessageW or SendMessageW.
void wakeTerminated(std::thread::id host) {
  std::lock_guard lock(store().mutex);
  for (const auto& [serial, q] : store().queues)
    if (q->thread == host) q->wake.notifyAll();
}

// Exists only for its initializer, which registers the waker during static initialization.
[[maybe_unused]] const bool kWakesTerminated =
    (ce::kernel::addTerminationWaker(wakeTerminated), true);

bool nextMessage(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool wait) {
  std::unique_lock lock(store().mutex);
  auto q = currentQueueLocked();
  for (;;) {
    endIfTerminatedLocked(lock);
    runSentLocked(lock, *q);
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
      if (filter && it->hwnd != filter) continue;
      if (!inRange(it->message, min, max)) continue;
      *out = *it;
      if (remove) q->posted.erase(it);
      return true;
    }
    if (q->quit) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, ce::clock::nowMs(), {}};
      if (remove) q->quit = false;
      return true;
    }
    if (inRange(WM_PAINT, min, max))
      if (HWND h = paintCandidateLocked(*q, filter)) {
        *out = MSG{h, WM_PAINT, 0, 0, ce::clock::nowMs(), {}};
        return true;
      }
    if (inRange(WM_TIMER, min, max) && takeDueTimerLocked(*q, filter, *out, remove)) return true;
    if (!wait) return false;
    // Only a timer this read could take ends the wait.
    int64_t deadline = ce::sched::kForever;
    if (inRange(WM_TIMER, min, max))
      if (auto due = nextTimerDueUsLocked(*q, filter)) deadline = *due;
    q->wake.waitUntil(lock, deadline, {"GetMessageW"});
  }
}

}  // namespace

void postLocked(Queue& q, const MSG& msg) {
  q.posted.push_back(msg);
  q.wake.notifyAll();
}

// Quit is a flag and not a queued message, so messages posted earlier or later are still read
// before it. A second call replaces the code.
void postQuitLocked(Queue& q, int code) {
  q.quit = true;
  q.quitCode = code;
  q.wake.notifyAll();
}

}  // namespace ce::gwes

using namespace ce::gwes;

extern "C" BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  CE_PLATFORM_CALL("GetMessageW");
  // Waiting for a window that does not exist would never end.
  if (!lpMsg || (hWnd && !IsWindow(hWnd))) {
    SetLastError(lpMsg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return -1;
  }
  // With waiting on, this returns only when there is a message, so its result needs no check.
  nextMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true, true);
  return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

extern "C" BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                                    UINT wRemoveMsg) {
  CE_PLATFORM_CALL("PeekMessageW");
  if (!lpMsg) return FALSE;
  return nextMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg & PM_REMOVE, false)
             ? TRUE
             : FALSE;
}

extern "C" BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  CE_PLATFORM_CALL("PostMessageW");
  std::lock_guard lock(store().mutex);
  std::shared_ptr<Queue> q = queueForLocked(hWnd);
  if (!q) return FALSE;
  postLocked(*q, MSG{hWnd, Msg, wParam, lParam, ce::clock::nowMs(), {}});
  return TRUE;
}

extern "C" LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  CE_PLATFORM_CALL("SendMessageW");
  std::unique_lock lock(store().mutex);
  Window* w = checkLocked(hWnd);
  if (!w) return 0;
  // A shared reference, because the window can be destroyed while this thread waits without the
  // lock.
  std::shared_ptr<Queue> target = w->queue;
  if (target->thread == std::this_thread::get_id()) {
    // Read before unlocking; afterwards `w` may no longer be valid.
    WNDPROC proc = w->proc;
    lock.unlock();
    ce::sched::detail::CallbackScope callee;
    return proc ? proc(hWnd, Msg, wParam, lParam) : 0;
  }
  auto mine = currentQueueLocked();
  auto sent = std::make_shared<SentMessage>(SentMessage{mine, hWnd, Msg, wParam, lParam});
  target->sent.push_back(sent);
  target->wake.notifyAll();
  // While waiting, answer what others send to this thread, so two threads sending to each
  // other do not block each other.
  while (!sent->done && target->alive) {
    endIfTerminatedLocked(lock);
    runSentLocked(lock, *mine);
    // Running other messages released the lock, so the answer may have arrived meanwhile. Waiting
    // without this check could miss its wake-up and never end.
    if (!sent->done && target->alive)
      mine->wake.waitFor(lock, ce::sched::kForeverMs,
                         {"SendMessageW", reinterpret_cast<uintptr_t>(hWnd)});
  }
  // The receiving thread may have ended without answering; the result is then 0.
  return sent->done ? sent->result : 0;
}

extern "C" LRESULT WINAPI DispatchMessageW(const MSG* lpMsg) {
  CE_PLATFORM_CALL("DispatchMessageW");
  if (!lpMsg) return 0;
  // A timer with a callback goes to that callback and not to the window procedure, so it also
  // works without a window.
  if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
    ce::sched::detail::CallbackScope callee;
    proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, ce::clock::nowMs());
    return 0;
  }
  if (!lpMsg->hwnd) return 0;
  return callWindowProc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

extern "C" BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  CE_PLATFORM_CALL("TranslateMessage");
  if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN)) return FALSE;
  // The modifiers come from the bits that keyEventLocked stored in lParam. Keys without a
  // character, such as the arrows, post nothing.
  WCHAR c =
      characterOf(lpMsg->wParam, lpMsg->lParam & kShiftDownBit, lpMsg->lParam & kControlDownBit);
  if (!c) return FALSE;
  std::lock_guard lock(store().mutex);
  Window* w = findLocked(lpMsg->hwnd);
  if (!w) return FALSE;
  UINT message = lpMsg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  // The character comes before anything posted after the key.
  w->queue->posted.push_front(MSG{lpMsg->hwnd, message, c, lpMsg->lParam, lpMsg->time, lpMsg->pt});
  w->queue->wake.notifyAll();
  return TRUE;
}

extern "C" void WINAPI PostQuitMessage(int nExitCode) {
  CE_PLATFORM_CALL("PostQuitMessage");
  std::lock_guard lock(store().mutex);
  postQuitLocked(*currentQueueLocked(), nExitCode);
}
