// Window timers on the device clock. A timer makes at most one WM_TIMER at a time: when it
// is due the message is made as the queue is read, and the next one is due a period later.
#pragma once
#include <optional>

#include "gwes/window_store.h"

namespace ce::gwes {

void removeTimersOfLocked(const Window& w);
void removeTimersOfQueueLocked(Queue& q);
// A due timer's WM_TIMER; `remove` restarts its period (a peek without removing does not).
bool takeDueTimerLocked(Queue& q, HWND filter, MSG& msg, bool remove);
// When the next timer a read with this filter could take is due, in device µs (`filter`
// null: any window).
std::optional<int64_t> nextTimerDueUsLocked(const Queue& q, HWND filter);

}  // namespace ce::gwes
