// The driver's speed figures: the report pump under an offered load (delivered, drops,
// completion-to-pointer latency, heap allocations per report) and the attach time
// against its floor of 200 ms of mandated waits (four "SP" exchanges of 50 ms each).
#include <benchmark/benchmark.h>
#include <ce/clock.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "allocation_counter.h"
#include "driver_image.h"
#include "fake_usb.h"
#include "pointer_recorder.h"
#include "real_clock.h"

namespace bench_driver {
namespace {

// The pump's figures are the host's, at the rate the host offers the reports.
const bool kOnTheRealClock = UseTheRealClock();

using AttachFn = BOOL (*)(USB_HANDLE, LPCUSB_FUNCS, LPCUSB_INTERFACE, LPCWSTR, LPBOOL,
                          LPCUSB_DRIVER_SETTINGS, DWORD);

constexpr double kAttachFloorMs = 200.0;

// One driver copy attached to the fake stack.
struct AttachedDriver {
  driver_test::DriverImage image{driver_test::X86Build7643()};
  driver_test::FakeUsb usb;
  AttachFn attach = image.exported<AttachFn>("USBDeviceAttach");

  bool plug() {
    BOOL accepted = FALSE;
    return attach(usb.device(), usb.funcs(), &usb.usbInterface, u"UTPSTRM", &accepted, nullptr,
                  0) &&
           accepted;
  }
  void unplug() { usb.notify(USB_CLOSE_DEVICE); }
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

// Sleeps most of the way and spins only the last stretch, leaving the cores to the
// report thread.
void WaitUntil(Clock::time_point at) {
  if (at - Clock::now() > std::chrono::microseconds(80))
    std::this_thread::sleep_until(at - std::chrono::microseconds(60));
  while (Clock::now() < at) {
  }
}

// Offers state.range(0) reports a second for one second of host time.
void BM_ReportPump(benchmark::State& state) {
  ce::clock::setSpeed(1);
  const int64_t rate = state.range(0);
  const size_t offered = static_cast<size_t>(rate);
  const driver_test::Bytes report = driver_test::Hex("02 01 00 01 00 02");
  for (auto _ : state) {
    AttachedDriver driver;
    if (!driver.plug() || !driver.usb.waitInterruptsIssued(1)) {
      state.SkipWithError("attach failed");
      return;
    }
    if (!attributeToModuleOf(reinterpret_cast<const void*>(driver.attach))) {
      state.SkipWithError("driver module not found");
      return;
    }
    resetRecorder(offered);
    size_t completed = 0;
    size_t drops = 0;
    const uint64_t allocationsBefore = allocations();
    const uint64_t driverAllocationsBefore = moduleAllocations();
    countAllocations(true);
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < offered; ++i) {
      WaitUntil(start + std::chrono::nanoseconds(1'000'000'000LL * static_cast<int64_t>(i) / rate));
      // Only this loop completes transfers: a new one is pending once the count grew.
      if (driver.usb.interruptsIssued() <= completed) {
        ++drops;
        continue;
      }
      noteCompletion(Clock::now());
      driver.usb.completeInterrupt(report);
      ++completed;
    }
    driver.usb.waitInterruptsIssued(completed + 1);
    countAllocations(false);
    const uint64_t allocationsDuring = allocations() - allocationsBefore;
    const uint64_t driverAllocationsDuring = moduleAllocations() - driverAllocationsBefore;
    driver.unplug();

    const size_t got = std::min(delivered(), offered);
    std::vector<double> latencies(latenciesUs().begin(), latenciesUs().begin() + got);
    state.counters["offered"] = static_cast<double>(offered);
    state.counters["delivered"] = static_cast<double>(got);
    state.counters["drops"] = static_cast<double>(drops);
    state.counters["latency_p50_us"] = Percentile(latencies, 0.50);
    state.counters["latency_p99_us"] = Percentile(latencies, 0.99);
    // The whole process (the platform's waits included), and the driver's own code.
    const double reports = got == 0 ? 1.0 : static_cast<double>(got);
    state.counters["allocs_per_report"] = static_cast<double>(allocationsDuring) / reports;
    state.counters["driver_allocs_per_report"] =
        static_cast<double>(driverAllocationsDuring) / reports;
  }
}
BENCHMARK(BM_ReportPump)
    ->Arg(1000)
    ->Arg(8000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Attach on an acknowledging controller, in real device time.
void BM_Attach(benchmark::State& state) {
  ce::clock::setSpeed(1);
  AttachedDriver driver;
  double worstMs = 0;
  double totalMs = 0;
  int64_t attaches = 0;
  attributeToModuleOf(reinterpret_cast<const void*>(driver.attach));
  const uint64_t driverAllocationsBefore = moduleAllocations();
  countAllocations(true);
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const bool ok = driver.plug();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    state.SetIterationTime(ms / 1000.0);
    if (!ok) {
      state.SkipWithError("attach failed");
      return;
    }
    worstMs = std::max(worstMs, ms);
    totalMs += ms;
    ++attaches;
    state.PauseTiming();
    driver.unplug();
    state.ResumeTiming();
  }
  countAllocations(false);
  // The instance record is the driver's one allocation per attach.
  state.counters["driver_allocs_per_attach"] =
      static_cast<double>(moduleAllocations() - driverAllocationsBefore) /
      static_cast<double>(attaches);
  state.counters["floor_ms"] = kAttachFloorMs;
  state.counters["mean_ms"] = totalMs / static_cast<double>(attaches);
  state.counters["worst_ms"] = worstMs;
  state.counters["mean_over_floor_pct"] =
      (totalMs / static_cast<double>(attaches) / kAttachFloorMs - 1) * 100;
}
BENCHMARK(BM_Attach)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_driver

BENCHMARK_MAIN();
