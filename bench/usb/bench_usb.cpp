// How long a GET_REPORT takes from issue to completion routine through the stack and the
// virtual controller, and what the controller's table inversion costs per touch report.
#include <benchmark/benchmark.h>

#include <cmath>
#include <condition_variable>
#include <mutex>

#include <ce/image.h>
#include <ce/usb_host.h>
#include <device/linearization.h>
#include <device/panel_model.h>
#include <device/touch_controller.h>

#include "real_clock.h"
#include "test_client.h"

namespace {

// The round trip's figures are the host's.
const bool kOnTheRealClock = UseTheRealClock();

// The state of one transfer. The flag records a completion that comes before the issuer has begun
// to wait, when a notification alone would be lost.
struct Done {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
};

DWORD onDone(LPVOID param) {
  auto* done = static_cast<Done*>(param);
  std::lock_guard lock(done->mutex);
  done->done = true;
  // Notifies with the mutex held: the Done is on the waiter's stack, and the waiter cannot leave
  // its wait and destroy it during this call.
  done->changed.notify_all();
  return 0;
}

// Plugs a controller served by the test client; the probe holds the handles.
TestClientProbe* plugController(int& id) {
  ce::image::setRoot(BENCH_USB_IMAGE_DIR);
  HMODULE usbd = LoadLibraryW(u"USBD.DLL");
  auto registerSettings = reinterpret_cast<LPREGISTER_CLIENT_SETTINGS>(
      reinterpret_cast<void*>(GetProcAddressW(usbd, u"RegisterClientSettings")));
  // After the structure's size come the vendor and product to match, 7643 and 1; USB_NO_INFO
  // leaves the other fields open.
  const USB_DRIVER_SETTINGS settings = {sizeof(USB_DRIVER_SETTINGS),
                                        7643,
                                        1,
                                        USB_NO_INFO,
                                        USB_NO_INFO,
                                        USB_NO_INFO,
                                        USB_NO_INFO,
                                        USB_NO_INFO,
                                        USB_NO_INFO,
                                        USB_NO_INFO};
  // Registered before the controller is plugged, so that the stack can find this client when it
  // looks for a driver.
  if (!registerSettings ||
      !registerSettings(u"\\UsbTestClient.dll", u"BENCHCLIENT", nullptr, &settings))
    return nullptr;
  HMODULE client = LoadLibraryW(u"\\UsbTestClient.dll");
  auto getProbe = reinterpret_cast<TestClientProbeFn>(
      reinterpret_cast<void*>(GetProcAddressW(client, u"GetTestClientProbe")));
  if (!getProbe) return nullptr;
  std::string error;
  auto controller = ce::device::TouchController::create({}, error);
  id = ce::usb::plug(controller);
  // Attaching must have settled before the probe is handed out, since the benchmark uses its
  // device handle and function table at once.
  if (!ce::usb::waitIdle(20000) || !ce::usb::accepted(id)) return nullptr;
  return getProbe();
}

void BM_GetReportRoundTrip(benchmark::State& state) {
  int id = 0;
  TestClientProbe* probe = plugController(id);
  if (!probe) {
    state.SkipWithError("the controller was not attached");
    return;
  }
  // 0xA1 is a class request to an interface with data coming in, and 0x01 is HID's GET_REPORT. The
  // length 12 must not exceed the size of reply.
  USB_DEVICE_REQUEST setup = {0xA1, 0x01, 0, 0, 12};
  uint8_t reply[12];
  for (auto _ : state) {
    // A new one for each transfer, so the flag starts out false.
    Done done;
    USB_TRANSFER transfer =
        probe->funcs->lpIssueVendorTransfer(probe->device, onDone, &done, 0x2280, &setup, reply, 0);
    std::unique_lock lock(done.mutex);
    // The predicate is tested before sleeping, so a transfer that has already completed does not
    // block here.
    done.changed.wait(lock, [&] { return done.done; });
    lock.unlock();
    // Closed only after completion; the close is part of the timed round trip.
    probe->funcs->lpCloseTransfer(transfer);
  }
  ce::usb::unplug(id);
}
BENCHMARK(BM_GetReportRoundTrip)->UseRealTime();

void BM_TableInversion(benchmark::State& state) {
  std::array<uint16_t, 50> table{};
  for (int e = 0; e < 25; ++e) {
    const auto reading = ce::device::panelReading(ce::device::gridLine(e % 5),
                                                  ce::device::gridLine(4 - e / 5), 0.08);
    table[2 * e] = static_cast<uint16_t>(std::lround(reading.x));
    table[2 * e + 1] = static_cast<uint16_t>(std::lround(reading.y));
  }
  // Built before the loop, so the timing covers the lookups alone.
  const ce::device::Linearization inversion(table);
  int x = 200;
  for (auto _ : state) {
    benchmark::DoNotOptimize(inversion.screenPosition(x, 3000));
    // Steps through 101 inputs, 200, 237 and so on up to 3900, then starts again, so the cost is
    // not that of a single position.
    x = x >= 3900 ? 200 : x + 37;
  }
}
BENCHMARK(BM_TableInversion);

}  // namespace

BENCHMARK_MAIN();
