/*
 * Polls a condition until it holds or time runs out on both the device clock and the host clock,
 * so a device clock running ahead of the host cannot alone end a wait. waitUntil gets its limits
 * from the caller, holdsWithinGrace uses the constants.
 */
#include "device_time.h"

#include <chrono>

#include <ce/clock.h>

namespace ce::cesim {

namespace {
constexpr uint32_t kPollMs = 5;
constexpr uint32_t kGraceDeviceMs = 1000;
constexpr auto kGraceHost = std::chrono::milliseconds(250);
}  // namespace

bool waitUntil(const std::function<bool()>& condition, uint32_t deviceMs,
               std::chrono::milliseconds hostFloor) {
  uint32_t start = ce::clock::nowMs();
  auto hostStart = std::chrono::steady_clock::now();
  for (;;) {
    if (condition()) return true;
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (ce::clock::nowMs() - start >= deviceMs &&
        std::chrono::steady_clock::now() - hostStart >= hostFloor) {
      return false;
    }
    ce::clock::sleepMs(kPollMs);
  }
}

}  // namespace ce::cesim

namespace ce::cesim {

bool holdsWithinGrace(const std::function<bool()>& condition) {
  uint32_t start = ce::clock::nowMs();
  auto hostStart = std::chrono::steady_clock::now();
  for (;;) {
    if (condition()) return true;
    if (ce::clock::nowMs() - start >= kGraceDeviceMs &&
        std::chrono::steady_clock::now() - hostStart >= kGraceHost) {
      return false;
    }
    ce::clock::sleepMs(kPollMs);
  }
}

}  // namespace ce::cesim
