#include "kernel/waits.h"

#include <vector>

#include "kernel/threads.h"

namespace ce::kernel {

namespace {
constexpr DWORD kPending = 0xFFFFFFFE;
}  // namespace

std::mutex& kernelLock() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static std::mutex& m = *new std::mutex;
  return m;
}

struct Waiter {
  Waiter(std::span<Waitable* const> objects, bool all, ce::sched::Condition& wake)
      : objects(objects), all(all), wake(wake) {}
  std::span<Waitable* const> objects;
  bool all;
  // Pending until the wait is satisfied (by whoever satisfies it, who also finishes it: see
  // WaitOperation::signal), times out or ends with its thread.
  DWORD result = kPending;
  ce::sched::Condition& wake;  // the waiting thread's own (Thread::waitWake)
  // What the wait's end released (an object closed meanwhile): let go of after the lock.
  std::vector<std::shared_ptr<Object>> released;
  WaitLink links[MAXIMUM_WAIT_OBJECTS];  // left unset until enlist: most waits need none
};

struct WaitOperation {
  static bool trySatisfy(Waiter& w) {
    if (w.objects.empty()) return false;
    if (w.all) {
      for (Waitable* o : w.objects) {
        if (!o->signalled_) return false;
      }
      for (Waitable* o : w.objects) o->take();
      w.result = WAIT_OBJECT_0;
      return true;
    }
    for (size_t i = 0; i < w.objects.size(); ++i) {
      if (w.objects[i]->signalled_) {
        w.objects[i]->take();
        w.result = WAIT_OBJECT_0 + static_cast<DWORD>(i);
        return true;
      }
    }
    return false;
  }

  static void enlist(Waiter& w) {
    for (size_t i = 0; i < w.objects.size(); ++i) {
      Waitable& o = *w.objects[i];
      WaitLink& link = w.links[i];
      link.waiter = &w;
      link.next = nullptr;
      link.prev = o.last_;
      (o.last_ ? o.last_->next : o.first_) = &link;
      o.last_ = &link;
      ++o.waits_;
    }
  }

  // The wait is over: an object closed meanwhile goes with its last wait, into w.released.
  static void finish(Waiter& w) {
    for (Waitable* o : w.objects) {
      if (--o->waits_ == 0 && o->keptForWaits_) w.released.push_back(std::move(o->keptForWaits_));
    }
  }

  static void delist(Waiter& w) {
    for (size_t i = 0; i < w.objects.size(); ++i) {
      WaitLink& link = w.links[i];
      if (!link.waiter) continue;
      Waitable& o = *w.objects[i];
      (link.prev ? link.prev->next : o.first_) = link.next;
      (link.next ? link.next->prev : o.last_) = link.prev;
      link = WaitLink{};
    }
  }

  static void signal(Waitable& object) {
    object.signalled_ = true;
    WaitLink* link = object.first_;
    while (link && object.signalled_) {
      WaitLink* next = link->next;
      Waiter& w = *link->waiter;
      if (w.result == kPending && trySatisfy(w)) {
        // Satisfying a wait on several objects may take other links of this list too. The
        // wait is finished here, so that on the virtual clock its thread goes on without
        // the kernel lock; the wake comes last, and this leaves `w` alone after it.
        delist(w);
        finish(w);
        w.wake.notifyOne();
        next = object.first_;
      }
      link = next;
    }
  }
};

void Waitable::signal() {
  WaitOperation::signal(*this);
}

void Waitable::closed() {
  std::lock_guard lock(kernelLock());
  if (waits_ > 0) keptForWaits_ = shared_from_this();
}

Waitable* findWaitable(HANDLE handle) {
  Object* object = peek(handle);
  if (!object || object->kind == ObjectKind::other) return nullptr;
  return static_cast<Waitable*>(object);
}

DWORD waitFor(Thread& self, std::unique_lock<std::mutex>& lock, std::span<Waitable* const> objects,
              bool all, DWORD deviceMs, ce::sched::WaitLabel label) {
  if (self.mustEnd()) {
    lock.unlock();
    return WAIT_FAILED;
  }
  Waiter w(objects, all, self.waitWake);
  if (WaitOperation::trySatisfy(w) || deviceMs == 0) {
    lock.unlock();
    return w.result == kPending ? WAIT_TIMEOUT : w.result;
  }

  WaitOperation::enlist(w);
  const int64_t deadline = ce::sched::Condition::deadlineAfterMs(deviceMs);
  bool timeLeft = true;
  while (timeLeft && w.result == kPending && !self.mustEnd()) {
    timeLeft = w.wake.waitUntilOrLeaveUnlocked(lock, deadline, label);
    if (!lock.owns_lock()) {
      // Satisfied, and finished by whoever satisfied it: the thread goes on without the
      // kernel lock. Unless the wait holds an object closed meanwhile: that goes only once
      // the lock is free again, so that a notifier still at work on it (one that is no
      // device thread, as at the process's end) is done with it.
      if (w.result != kPending && w.released.empty()) return w.result;
      lock.lock();
    }
  }
  if (w.result == kPending) {
    w.result = self.mustEnd() ? WAIT_FAILED : WAIT_TIMEOUT;
    WaitOperation::delist(w);
    WaitOperation::finish(w);
  }
  lock.unlock();
  return w.result;  // w.released goes now, after the lock
}

DWORD waitFor(std::span<Waitable* const> objects, bool all, DWORD deviceMs,
              ce::sched::WaitLabel label) {
  Thread& self = currentThread();
  std::unique_lock lock(kernelLock());
  return waitFor(self, lock, objects, all, deviceMs, label);
}

}  // namespace ce::kernel
