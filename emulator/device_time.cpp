#include "device_time.h"

#include <ce/clock.h>

namespace ce::cesim {

namespace {
constexpr uint32_t kPollMs = 5;
}

bool waitUntil(const std::function<bool()>& condition, uint32_t deviceMs) {
  uint32_t start = ce::clock::nowMs();
  for (;;) {
    if (condition()) return true;
    if (ce::clock::nowMs() - start >= deviceMs) return false;
    ce::clock::sleepMs(kPollMs);
  }
}

}  // namespace ce::cesim
