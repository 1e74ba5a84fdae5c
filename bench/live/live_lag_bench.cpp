// A live session's paced virtual clock: how far device time falls behind host time when
// what the person does comes in, and when a timer of the device ends, with the device idle
// and with the pen moving on a plugged controller (reports, the driver and pointer events at
// work). The figures are device microseconds behind the device time host time stands for.
#include <benchmark/benchmark.h>
#include <ce/input_queue.h>
#include <ce/scheduler.h>
#include <device/touch_controller.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "plugged_controller.h"
#include "virtual_clock.h"

namespace {

bool UseThePacedClock() {
  if (!UseTheVirtualClock()) return false;
  ce::sched::paceToHost(1);
  return true;
}

const bool kPaced = UseThePacedClock();

constexpr int kInputs = 300;
constexpr auto kInputGap = std::chrono::milliseconds(7);  // a person's mouse, about 140 Hz

double percentile(std::vector<int64_t> lags, double p) {
  if (lags.empty()) return 0;
  std::sort(lags.begin(), lags.end());
  return static_cast<double>(lags[static_cast<size_t>(p * static_cast<double>(lags.size() - 1))]);
}

void report(benchmark::State& state, const char* what, const std::vector<int64_t>& lags) {
  state.counters[std::string(what) + "_p50_us"] = percentile(lags, 0.5);
  state.counters[std::string(what) + "_p99_us"] = percentile(lags, 0.99);
  state.counters[std::string(what) + "_max_us"] = percentile(lags, 1);
}

// A host thread posts kInputs inputs; the person's thread takes each (moving the pen when
// one is given) and notes how far behind the device was then. A device thread of its own
// sleeps 10 ms at a time and notes how late each sleep ended.
void measure(benchmark::State& state, ce::device::TouchController* pen) {
  if (!kPaced) {
    state.SkipWithError("the clock could not be paced");
    return;
  }
  ce::sched::InputQueue queue("the benchmark's person");
  queue.open();
  std::vector<int64_t> inputLags, timerLags;
  std::atomic<bool> done = false;
  ce::sched::ServiceThread person("person", ce::sched::kHardwarePriority, [&] {
    for (int i = 0; i < kInputs; ++i) {
      const ce::sched::PostedInput entry = queue.wait();
      inputLags.push_back(ce::sched::hostDeviceTimeUs() - entry.us);
      if (pen) pen->penMove(100 + i % 400, 100 + i % 300);
    }
  });
  ce::sched::ServiceThread timer("timer", THREAD_PRIORITY_NORMAL, [&] {
    while (!done) {
      const int64_t due = ce::sched::nowUs() + 10'000;
      ce::sched::sleep(10);
      timerLags.push_back(ce::sched::hostDeviceTimeUs() - due);
    }
  });
  for (auto _ : state) {
    std::thread outside([&] {
      for (int i = 0; i < kInputs; ++i) {
        std::this_thread::sleep_for(kInputGap);
        queue.post(static_cast<uint64_t>(i + 1));
      }
    });
    person.join();
    outside.join();
  }
  done = true;
  timer.join();
  report(state, "input", inputLags);
  report(state, "timer", timerLags);
}

void BM_LiveLagIdle(benchmark::State& state) {
  measure(state, nullptr);
}
BENCHMARK(BM_LiveLagIdle)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LiveLagPenMoving(benchmark::State& state) {
  bench::PluggedController plugged;
  if (!plugged.attached(state)) return;
  plugged.controller().penDown(100, 100);
  measure(state, &plugged.controller());
  plugged.controller().penUp();
}
BENCHMARK(BM_LiveLagPenMoving)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
