#include "futex_floor.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace bench {
namespace {

// One side's turn: given by a store and a wake, taken by sleeping on it in the kernel.
struct Turn {
  std::atomic<uint32_t> given{0};
  void give() {
    given.store(1, std::memory_order_release);
    syscall(SYS_futex, &given, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
  }
  void take() {
    while (given.exchange(0, std::memory_order_acquire) == 0)
      syscall(SYS_futex, &given, FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
  }
};

}  // namespace

void KeepToProcessor(int processor) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  sched_setaffinity(0, sizeof(set), &set);
}

double FutexHandOverNs(int handOvers) {
  const int processor = sched_getcpu();
  cpu_set_t before;
  sched_getaffinity(0, sizeof(before), &before);
  KeepToProcessor(processor);
  Turn mine, theirs;
  const int rounds = std::max(handOvers / 2, 1);
  std::thread partner([&] {
    KeepToProcessor(processor);
    for (int i = 0; i < rounds; ++i) {
      theirs.take();
      mine.give();
    }
  });
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    theirs.give();
    mine.take();
  }
  const auto end = std::chrono::steady_clock::now();
  partner.join();
  sched_setaffinity(0, sizeof(before), &before);
  return std::chrono::duration<double, std::nano>(end - start).count() / (2.0 * rounds);
}

void ReportAgainstTheFutexFloor(benchmark::State& state, const char* name, double hostNsPerItem) {
  const double floorNs = FutexHandOverNs();
  state.counters["futex_ns"] = floorNs;
  state.counters[name] = hostNsPerItem / floorNs;
}

void WithMinAndMax(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics(
      "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  b->ComputeStatistics(
      "max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

}  // namespace bench
