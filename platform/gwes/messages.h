// The message queue of a thread: posted and sent messages, quit, paint and timers.
#pragma once
#include "gwes/window_store.h"

namespace ce::gwes {

// Queue a message for a thread (no window: a thread message).
void postLocked(Queue& q, const MSG& msg);
// Post WM_QUIT to another thread's queue (the shell's, when it stops).
void postQuitLocked(Queue& q, int code);

}  // namespace ce::gwes
