// The virtual clock's speed: how fast the processor passes from one device thread to
// another, and how many touch reports the whole device turns into pointer events per host
// second.
#include <benchmark/benchmark.h>
#include <ce/scheduler.h>
#include <ce/trace.h>
#include <ce/usb_host.h>
#include <device/touch_controller.h>

#include <sched.h>

#include <atomic>
#include <memory>
#include <thread>

#include "driver_image.h"

namespace {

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
  for (auto _ : state) {
    EventModify(ping, EVENT_SET);
    WaitForSingleObject(pong, INFINITE);
  }
  stop = true;
  EventModify(ping, EVENT_SET);
  partner.join();
  CloseHandle(ping);
  CloseHandle(pong);
  state.SetItemsProcessed(state.iterations() * 2);
}

void BM_HandOver(benchmark::State& state) {
  HandOvers(state);
}
BENCHMARK(BM_HandOver)->UseRealTime();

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
// the USB stack, TAVRIN1's report thread and mouse_event: reports per host second.
void BM_TouchReports(benchmark::State& state) {
  driver_test::DriverImage image(driver_test::ArmBuild7643());
  ce::device::ControllerConfig config;
  config.faults.rateHz = 1000;
  std::string error;
  auto controller = ce::device::TouchController::create(config, error);
  const int id = ce::usb::plug(controller);
  ce::usb::waitIdle(20000);
  if (!ce::usb::accepted(id)) {
    state.SkipWithError("the driver did not take the controller");
    return;
  }
  controller->penDown(320, 240);
  size_t reports = 0;
  for (auto _ : state) {
    ce::trace::clear();
    ce::sched::sleep(1000);  // a second of device time
    reports += PointerEvents() / 2;
  }
  controller->penUp();
  ce::usb::unplug(id);
  state.SetItemsProcessed(static_cast<int64_t>(reports));
  state.counters["reports_per_device_second"] =
      static_cast<double>(reports) / static_cast<double>(state.iterations());
}
// The device threads do the work, not the benchmark's: host wall time is the measure.
BENCHMARK(BM_TouchReports)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
