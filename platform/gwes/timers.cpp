#include "gwes/timers.h"

#include <algorithm>

#include <ce/clock.h>
#include <ce/live_counts.h>
#include "kernel/scheduler/platform_call.h"

namespace ce::gwes {

namespace {

// Removal goes through here so that the live count falls by exactly the number of timers erased.
size_t eraseTimers(Queue& q, auto predicate) {
  auto end = std::remove_if(q.timers.begin(), q.timers.end(), predicate);
  size_t n = q.timers.end() - end;
  q.timers.erase(end, q.timers.end());
  if (n) ce::live::adjust("timers", -static_cast<int64_t>(n));
  return n;
}

// Ids of timers without a window, kept apart from the small ids programs choose.
UINT_PTR gNextThreadTimerId = 0x7F00;

}  // namespace

void removeTimersOfLocked(const Window& w) {
  eraseTimers(*w.queue, [&](const Timer& t) { return t.hwnd == w.hwnd; });
}

void removeTimersOfQueueLocked(Queue& q) {
  eraseTimers(q, [](const Timer&) { return true; });
}

bool takeDueTimerLocked(Queue& q, HWND filter, MSG& msg, bool remove) {
  const int64_t now = ce::clock::uptimeMs();
  for (Timer& t : q.timers) {
    if (filter && t.hwnd != filter) continue;
    if (now < t.dueMs) continue;
    msg = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), ce::clock::nowMs(), {}};
    if (!remove) return true;
    t.dueMs = now + t.elapse;
    // The next reader sees the other timers first.
    std::rotate(q.timers.begin(), q.timers.begin() + (&t - q.timers.data()) + 1, q.timers.end());
    return true;
  }
  return false;
}

std::optional<int64_t> nextTimerDueUsLocked(const Queue& q, HWND filter) {
  std::optional<int64_t> bestMs;
  for (const Timer& t : q.timers) {
    if (filter && t.hwnd != filter) continue;
    bestMs = std::min(bestMs.value_or(INT64_MAX), t.dueMs);
  }
  if (!bestMs) return std::nullopt;
  return *bestMs * 1000;
}

}  // namespace ce::gwes

using namespace ce::gwes;

extern "C" UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse,
                                    TIMERPROC lpTimerFunc) {
  CE_PLATFORM_CALL("SetTimer");
  std::lock_guard lock(store().mutex);
  std::shared_ptr<Queue> q = queueForLocked(hWnd);
  if (!q) return 0;
  if (!hWnd) nIDEvent = gNextThreadTimerId++;
  UINT elapse = std::max<UINT>(uElapse, 1);
  const int64_t due = ce::clock::uptimeMs() + elapse;
  for (Timer& t : q->timers) {
    if (t.hwnd == hWnd && t.id == nIDEvent) {
      t = Timer{hWnd, nIDEvent, elapse, lpTimerFunc, due};
      return nIDEvent;
    }
  }
  q->timers.push_back(Timer{hWnd, nIDEvent, elapse, lpTimerFunc, due});
  ce::live::adjust("timers", 1);
  q->wake.notifyAll();
  return nIDEvent;
}

extern "C" BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  CE_PLATFORM_CALL("KillTimer");
  std::lock_guard lock(store().mutex);
  std::shared_ptr<Queue> q = queueForLocked(hWnd);
  if (!q) return FALSE;
  return eraseTimers(*q, [&](const Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; })
             ? TRUE
             : FALSE;
}
