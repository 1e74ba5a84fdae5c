// Waitable kernel objects and the one wait operation behind WaitForSingleObject,
// WaitForMultipleObjects and Sleep. All object states are guarded by one kernel lock, so a
// wait on several objects sees them consistently; time-outs run on the device clock, and a
// wait takes nothing from the heap.
#pragma once
#include <ce/scheduler.h>

#include <memory>
#include <mutex>
#include <span>

#include "kernel/handles.h"

namespace ce::kernel {

std::mutex& kernelLock();

struct Waiter;

// A waiter's place in the list of one object it waits on.
struct WaitLink {
  Waiter* waiter = nullptr;
  WaitLink* prev = nullptr;
  WaitLink* next = nullptr;
};

class Waitable : public Object {
 public:
  // Under kernelLock.
  bool signalled() const { return signalled_; }

 protected:
  // Under kernelLock. Signalling satisfies waiting threads in the order they began to wait.
  void signal();
  void clearSignal() { signalled_ = false; }
  // A satisfied wait takes the object (an auto-reset event resets here).
  virtual void take() {}

 private:
  friend struct WaitOperation;
  bool signalled_ = false;
  WaitLink* first_ = nullptr;
  WaitLink* last_ = nullptr;
};

// WAIT_OBJECT_0 + index, WAIT_TIMEOUT, or WAIT_FAILED when the calling thread was
// terminated meanwhile. No objects just waits out the time (Sleep). Locks kernelLock.
DWORD waitFor(std::span<const std::shared_ptr<Waitable>> objects, bool all, DWORD deviceMs,
              ce::sched::WaitLabel label);

// Under kernelLock: wake a waiting thread so it looks at its state again (termination).
void interrupt(Waiter& waiter);

}  // namespace ce::kernel
