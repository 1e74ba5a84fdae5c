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
class Thread;

// A waiter's place in the list of one object it waits on. Set when the waiter enlists.
struct WaitLink {
  Waiter* waiter;
  WaitLink* prev;
  WaitLink* next;
};

// The wait path looks objects up under kernelLock and takes no reference: a handle closed
// meanwhile releases its object only once it has kernelLock too (closed()), and then keeps
// the object alive for the waits still on it; the last of those to finish lets it go, after
// kernelLock.
class Waitable : public Object {
 public:
  explicit Waitable(ObjectKind kind) : Object(kind) {}
  // Under kernelLock.
  bool signalled() const { return signalled_; }
  void closed() override;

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
  int waits_ = 0;                         // waits begun and not yet finished
  std::shared_ptr<Object> keptForWaits_;  // set when closed while waits_ > 0
};

// Under kernelLock: the waitable object behind a handle, or null. It stays alive while
// kernelLock is held, and for a wait given it, until that wait returns.
Waitable* findWaitable(HANDLE handle);

// WAIT_OBJECT_0 + index, WAIT_TIMEOUT, or WAIT_FAILED when `self`, the calling thread, was
// terminated meanwhile. No objects just waits out the time (Sleep). Called with `lock`
// holding kernelLock, it returns with `lock` released (an object closed meanwhile may go
// with the wait).
DWORD waitFor(Thread& self, std::unique_lock<std::mutex>& lock, std::span<Waitable* const> objects,
              bool all, DWORD deviceMs, ce::sched::WaitLabel label);
// The same for the calling thread and objects the caller keeps alive; locks kernelLock.
DWORD waitFor(std::span<Waitable* const> objects, bool all, DWORD deviceMs,
              ce::sched::WaitLabel label);

}  // namespace ce::kernel
