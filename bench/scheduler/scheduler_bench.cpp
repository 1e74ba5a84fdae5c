// The virtual clock's speed: how fast the processor passes from one device thread to
// another, and how fast the whole device turns a 1 kHz touch stream into pointer events,
// each beside a bare futex hand-over on the same host processor measured in the same run.
#include <benchmark/benchmark.h>
#include <ce/scheduler.h>
#include <ce/trace.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "futex_floor.h"
#include "plugged_controller.h"

namespace {

// The floor itself, for the table: host time of one bare futex hand-over.
void BM_FutexHandOver(benchmark::State& state) {
  double ns = 0;
  for (auto _ : state) ns = bench::FutexHandOverNs();
  state.counters["futex_ns"] = ns;
}
BENCHMARK(BM_FutexHandOver)->UseRealTime()->Apply(bench::WithMinAndMax);

// Two threads wake each other through a pair of auto-reset events: each round trip is two
// hand-overs of the processor. Host wall time is the measure: a hand-over is a wait.
void HandOvers(benchmark::State& state) {
  HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> stop{false};
  ce::sched::ServiceThread partner("partner", THREAD_PRIORITY_NORMAL, [&] {
    while (WaitForSingleObject(ping, INFINITE) == WAIT_OBJECT_0 && !stop)
      EventModify(pong, EVENT_SET);
  });
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    EventModify(ping, EVENT_SET);
    WaitForSingleObject(pong, INFINITE);
  }
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  stop = true;
  EventModify(ping, EVENT_SET);
  partner.join();
  CloseHandle(ping);
  CloseHandle(pong);
  const int64_t handOvers = state.iterations() * 2;
  state.SetItemsProcessed(handOvers);
  bench::ReportAgainstTheFutexFloor(state, "vs_futex", ns / static_cast<double>(handOvers));
}

void BM_HandOver(benchmark::State& state) {
  HandOvers(state);
}
BENCHMARK(BM_HandOver)->UseRealTime()->Apply(bench::WithMinAndMax);

// The same beside a busy host thread on the device's own host processor, as on a loaded
// host: a hand-over that spins or yields before it waits gives the busy thread a time slice
// each time.
void BM_HandOverBesideABusyLoop(benchmark::State& state) {
  GetTickCount();  // this thread is a device thread, on the device's processor
  cpu_set_t processor;
  CPU_ZERO(&processor);
  CPU_SET(sched_getcpu(), &processor);
  std::atomic<bool> busy{true};
  std::thread loop([&] {
    sched_setaffinity(0, sizeof(processor), &processor);
    while (busy.load(std::memory_order_relaxed)) {
    }
  });
  HandOvers(state);
  busy = false;
  loop.join();
}
BENCHMARK(BM_HandOverBesideABusyLoop)->UseRealTime();

size_t PointerEvents() {
  size_t count = 0;
  for (const ce::trace::Line& line : ce::trace::lines()) count += line.kind == "pointer";
  return count;
}

// The pen held on a controller streaming 1,000 reports a second of device time, through
// the USB stack, TAVRIN1's report thread and mouse_event: device seconds per host second,
// the host threads switched per report, and a report's host time in bare futex hand-overs.
void BM_TouchReports(benchmark::State& state) {
  ce::device::ControllerConfig config;
  config.faults.rateHz = 1000;
  bench::PluggedController plugged(config);
  if (!plugged.attached(state)) return;
  plugged.controller().penDown(320, 240);
  size_t reports = 0;
  uint64_t handOvers = 0;
  double ns = 0;
  for (auto _ : state) {
    ce::trace::clear();
    const uint64_t handOversBefore = ce::sched::handOvers();
    const auto start = std::chrono::steady_clock::now();
    ce::sched::sleep(1000);  // a second of device time
    ns +=
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    handOvers += ce::sched::handOvers() - handOversBefore;
    reports += PointerEvents() / 2;
  }
  plugged.controller().penUp();
  const double perReport = static_cast<double>(std::max<size_t>(reports, 1));
  state.SetItemsProcessed(static_cast<int64_t>(reports));
  state.counters["reports_per_device_second"] =
      static_cast<double>(reports) / static_cast<double>(state.iterations());
  state.counters["device_s_per_host_s"] = static_cast<double>(state.iterations()) / (ns / 1e9);
  state.counters["hand_overs_per_report"] = static_cast<double>(handOvers) / perReport;
  bench::ReportAgainstTheFutexFloor(state, "report_vs_futex", ns / perReport);
}
// The device threads do the work, not the benchmark's: host wall time is the measure.
BENCHMARK(BM_TouchReports)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(bench::WithMinAndMax);

}  // namespace
