/*
 * Measures the time from a completed transfer to its pointer event. noteCompletion() stores the
 * start, and mouse_event() writes the difference in microseconds to the next slot. resetRecorder()
 * has to come first, since it sizes the slots; events beyond them are counted but not timed.
 */
#include "pointer_recorder.h"

#include <windows.h>

#include <atomic>

namespace bench_driver {
namespace {
std::atomic<Clock::rep> gCompletedAt{0};
std::vector<double> gLatencies;
std::atomic<size_t> gDelivered{0};
}  // namespace

void noteCompletion(Clock::time_point at) {
  gCompletedAt = at.time_since_epoch().count();
}

void resetRecorder(size_t count) {
  gLatencies.assign(count, 0.0);
  gDelivered = 0;
}

size_t delivered() {
  return gDelivered.load();
}

const std::vector<double>& latenciesUs() {
  return gLatencies;
}

}  // namespace bench_driver

extern "C" void WINAPI mouse_event(DWORD dwFlags, DWORD, DWORD, DWORD, ULONG_PTR) {
  using namespace bench_driver;
  if ((dwFlags & 0x0001) == 0) return;
  const Clock::rep now = Clock::now().time_since_epoch().count();
  const size_t n = gDelivered.load();
  if (n < gLatencies.size()) {
    gLatencies[n] =
        std::chrono::duration<double, std::micro>(Clock::duration(now - gCompletedAt.load()))
            .count();
  }
  // Stored after the slot is written, so a thread that sees the new count also sees its latency.
  gDelivered = n + 1;
}
