// The device clock of the controller model inside the host. As in cesim, device time only
// moves when nothing of the model is left to run at the present time: the player holds the
// processor while it reads a line and hands the pen to the model; the model's own thread
// runs only while the player waits. So a report falls at the same device time, relative to
// the pen, as in cesim, however Wine schedules the host's threads.
#pragma once
#include <cstdint>

namespace pe_host::clock {

int64_t nowUs();

// Lets the model's thread run until it waits again; the player holds the processor after.
void settle();

// The player begins a wait; what it returns orders it among the model's waits. As on
// cesim's processor, of two waits that end at the same time the one begun first goes first.
uint64_t beginWait();

// The earliest time a waiting thread of the model wakes up at (kForever: none), and when
// that wait began.
struct WakeUp {
  int64_t us;
  uint64_t order;
};
WakeUp nextWakeUp();

// Device time is `us` (not before the present); what wakes up then runs at the next settle,
// so the player's input at that time comes first.
void moveTo(int64_t us);

}  // namespace pe_host::clock
