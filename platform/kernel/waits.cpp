#include "kernel/waits.h"

#include <algorithm>

#include "kernel/device_wait.h"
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
  const std::vector<std::shared_ptr<Waitable>>& objects;
  bool all;
  DWORD result = kPending;
  std::condition_variable wake;
};

struct WaitOperation {
  static bool trySatisfy(Waiter& w) {
    if (w.objects.empty()) return false;
    if (w.all) {
      for (const auto& o : w.objects) {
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
    for (const auto& o : w.objects) o->waiters_.push_back(&w);
  }

  static void delist(Waiter& w) {
    for (const auto& o : w.objects) {
      auto& list = o->waiters_;
      list.erase(std::remove(list.begin(), list.end(), &w), list.end());
    }
  }

  static void signal(Waitable& object) {
    object.signalled_ = true;
    std::vector<Waiter*> waiting = object.waiters_;
    for (Waiter* w : waiting) {
      if (!object.signalled_) break;
      if (w->result == kPending && trySatisfy(*w)) {
        delist(*w);
        w->wake.notify_one();
      }
    }
  }
};

void Waitable::signal() {
  WaitOperation::signal(*this);
}

void interrupt(Waiter& waiter) {
  waiter.wake.notify_one();
}

DWORD waitFor(const std::vector<std::shared_ptr<Waitable>>& objects, bool all, DWORD deviceMs) {
  Thread& self = currentThread();
  std::unique_lock lock(kernelLock());
  if (self.terminated) return WAIT_FAILED;
  Waiter w{objects, all, kPending, {}};
  if (WaitOperation::trySatisfy(w)) return w.result;
  if (deviceMs == 0) return WAIT_TIMEOUT;

  WaitOperation::enlist(w);
  self.waiter = &w;
  waitDeviceMs(w.wake, lock, deviceMs, [&] { return w.result != kPending || self.terminated; });
  if (w.result == kPending) w.result = self.terminated ? WAIT_FAILED : WAIT_TIMEOUT;
  WaitOperation::delist(w);
  self.waiter = nullptr;
  return w.result;
}

}  // namespace ce::kernel
