// The real clock's settle: device threads run freely there, so the scenario's thread waits
// until every other one is blocked in a platform wait before it looks at the device.
#include <ce/clock.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "kernel/scheduler/internals.h"

namespace ce::sched::detail {
namespace {

constexpr auto kLook = std::chrono::microseconds(200);

std::atomic<size_t> gWaiting{0};

}  // namespace

RealWaitScope::RealWaitScope() {
  gWaiting.fetch_add(1, std::memory_order_acq_rel);
}

RealWaitScope::~RealWaitScope() {
  gWaiting.fetch_sub(1, std::memory_order_acq_rel);
}

void settleOnTheRealClock(Core& c) {
  self();  // counted among the device threads
  const double limitMs = ce::clock::nowMsPrecise() + static_cast<double>(kSettleLimitUs) / 1000;
  for (;;) {
    size_t others = 0;
    {
      std::lock_guard lock(c.lock);
      others = c.tasks.size() - 1;
    }
    if (gWaiting.load(std::memory_order_acquire) >= others) return;
    if (ce::clock::nowMsPrecise() >= limitMs) return;
    std::this_thread::sleep_for(kLook);
  }
}

}  // namespace ce::sched::detail
