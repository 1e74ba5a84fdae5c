/*
 * A wait first tries to take its objects at once; if that fails, it links a Waiter from its own
 * stack into each object's list and sleeps. Signalling an object runs down its list and completes
 * what waits it can on behalf of the sleeping threads, which wake to find the objects taken and
 * the result set. Before returning, waitFor unlinks the Waiter, since no list may point into a
 * finished stack frame.
 */
#include "kernel/waits.h"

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
  std::span<const std::shared_ptr<Waitable>> objects;
  bool all;
  DWORD result = kPending;
  ce::sched::Condition wake;
  WaitLink links[MAXIMUM_WAIT_OBJECTS];
};

struct WaitOperation {
  static bool trySatisfy(Waiter& w) {
    if (w.objects.empty()) return false;
    if (w.all) {
      for (const auto& o : w.objects) {
        // Nothing is taken until the whole set is known to be signalled, so a failed attempt
        // leaves every object as it was.
        if (!o->signalled_) return false;
      }
      for (const auto& o : w.objects) o->take();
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
    }
  }

  static void delist(Waiter& w) {
    for (size_t i = 0; i < w.objects.size(); ++i) {
      Waitable& o = *w.objects[i];
      WaitLink& link = w.links[i];
      // signal() may have unlinked this waiter already; the cleared link makes the second delist
      // in waitFor do nothing.
      if (!link.waiter) continue;
      (link.prev ? link.prev->next : o.first_) = link.next;
      (link.next ? link.next->prev : o.last_) = link.prev;
      link = WaitLink{};
    }
  }

  static void signal(Waitable& object) {
    object.signalled_ = true;
    WaitLink* link = object.first_;
    // The walk ends once a take() clears the signal, leaving later waiters queued.
    while (link && object.signalled_) {
      WaitLink* next = link->next;
      Waiter& w = *link->waiter;
      if (w.result == kPending && trySatisfy(w)) {
        // Satisfying a wait on several objects may take other links of this list too.
        delist(w);
        w.wake.notifyOne();
        // The saved next may be a link just removed, as when one wait names this object twice, so
        // the walk restarts at the head.
        next = object.first_;
      }
      link = next;
    }
  }
};

void Waitable::signal() {
  WaitOperation::signal(*this);
}

void interrupt(Waiter& waiter) {
  waiter.wake.notifyOne();
}

DWORD waitFor(std::span<const std::shared_ptr<Waitable>> objects, bool all, DWORD deviceMs,
              ce::sched::WaitLabel label) {
  Thread& self = currentThread();
  std::unique_lock lock(kernelLock());
  if (self.mustEnd()) return WAIT_FAILED;
  Waiter w{objects, all, kPending, {}, {}};
  if (WaitOperation::trySatisfy(w)) return w.result;
  if (deviceMs == 0) return WAIT_TIMEOUT;

  WaitOperation::enlist(w);
  self.waiter = &w;
  w.wake.waitFor(lock, deviceMs, label, [&] { return w.result != kPending || self.mustEnd(); });
  // A result set by signal() wins over a time-out or termination, because its objects are already
  // taken.
  if (w.result == kPending) w.result = self.mustEnd() ? WAIT_FAILED : WAIT_TIMEOUT;
  WaitOperation::delist(w);
  self.waiter = nullptr;
  return w.result;
}

}  // namespace ce::kernel
