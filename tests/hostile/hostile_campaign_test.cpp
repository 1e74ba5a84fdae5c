// Thousands of randomized controllers plugged into the real USB stack with the real
// TAVRIN1.dll, each pulled out at a random moment: during enumeration, the attach and its
// settings push, the report pump, or programs' exchanges on UTP1:. After every unplug
// nothing of the driver may be left, no answer may be wrong, and no cycle may hang.
#include <ce/clock.h>
#include <ce/trace.h>
#include <ce/usb_host.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "driver_image.h"
#include "hostile_client.h"
#include "hostile_device.h"
#include "live_objects.h"
#include "watchdog.h"

namespace hostile {
namespace {

// Sanitizers slow every thread down; device time must not outrun them by as much.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kDevices = 300;
constexpr double kClockSpeed = 25;
#else
constexpr int kDevices = 3000;
constexpr double kClockSpeed = 100;
#endif
constexpr uint64_t kFirstSeed = 20261220;
constexpr auto kCycleBound = std::chrono::seconds(30);
constexpr uint32_t kIdleDeviceMs = 600000;
constexpr int kLatestUnplug = 80;  // in requests, packets and exchanges after the plug
constexpr int kMaxClients = 3;

struct Totals {
  int plugged = 0;
  int accepted = 0;
  int exchanges = 0;
  int calls = 0;
  size_t pointerEvents = 0;
  int terminatedThreads = 0;
  int unpluggedDuringAttach = 0;
};

size_t PointerEvents() {
  size_t count = 0;
  for (const ce::trace::Line& line : ce::trace::lines()) count += line.kind == "pointer";
  return count;
}

// HOSTILE_SEED=<n> replays the one cycle a failure names.
std::vector<uint64_t> Seeds() {
  if (const char* replay = std::getenv("HOSTILE_SEED"); replay != nullptr && *replay != 0)
    return {std::strtoull(replay, nullptr, 10)};
  std::vector<uint64_t> seeds;
  for (int i = 0; i < kDevices; ++i) seeds.push_back(kFirstSeed + static_cast<uint64_t>(i));
  return seeds;
}

void RunCycle(uint64_t seed, Totals& totals) {
  const Profile profile = RandomProfile(seed);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (HOSTILE_SEED=" + std::to_string(seed) +
               " replays it): " + profile.summary);
  ce::trace::clear();
  const campaign::LiveObjects live;
  RandomSource random(seed ^ 0x5DEECE66Du);
  const int unplugAt = random.between(0, kLatestUnplug);
  auto device = std::make_shared<HostileDevice>(profile, seed);

  std::atomic<int> exchanges{0};
  std::atomic<bool> stop{false};
  std::vector<std::unique_ptr<HostileClient>> clients;
  const int clientCount = random.between(0, kMaxClients);
  for (int i = 0; i < clientCount; ++i)
    clients.push_back(std::make_unique<HostileClient>(seed * 31 + i, exchanges));

  const int id = ce::usb::plug(device);
  std::vector<std::thread> threads;
  for (auto& client : clients) threads.emplace_back([&client, &stop] { client->run(stop); });

  auto clientsBusy = [&] {
    for (const auto& client : clients)
      if (client->busy()) return true;
    return false;
  };
  // Until the chosen moment, or until nothing more can happen.
  while (device->served() + exchanges < unplugAt && (clientsBusy() || !ce::usb::waitIdle(0))) {
    device->poke();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const bool attachReturned = ce::trace::contains("attach TAVRIN1.dll");
  const bool duringAttach = !attachReturned && ce::trace::contains("TAVRIN: Had UTPCUSB instance");
  ce::usb::unplug(id);
  const size_t pointersAtUnplug = PointerEvents();
  // A report thread ends before the teardown goes on, unless the teardown gave up waiting
  // and terminated it; the platform then stops it only at its next wait.
  const bool terminated = live.above("threads") > 0;
  stop = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(ce::usb::waitIdle(kIdleDeviceMs));

  const bool accepted = ce::usb::accepted(id);
  EXPECT_EQ(live.leftOver(), "");
  campaign::StreamClient probe;
  EXPECT_FALSE(probe.open());
  EXPECT_EQ(probe.openError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
  if (!terminated) {
    EXPECT_EQ(PointerEvents(), pointersAtUnplug) << "pointer events after the unplug";
  }
  if (accepted) {
    EXPECT_TRUE(ce::trace::contains("detach TAVRIN1.dll notified=1"));
  }
  if (profile.expectation == Expectation::refuse) {
    EXPECT_FALSE(accepted);
  }
  if (profile.expectation == Expectation::accept && attachReturned) {
    EXPECT_TRUE(accepted);
  }
  for (const auto& client : clients) {
    EXPECT_EQ(client->fault(), "");
    totals.calls += client->calls();
  }

  ++totals.plugged;
  totals.accepted += accepted;
  totals.exchanges += exchanges;
  totals.pointerEvents += pointersAtUnplug;
  totals.terminatedThreads += terminated;
  totals.unpluggedDuringAttach += duringAttach;
}

TEST(HostileCampaign, EveryRandomizedControllerIsServedOrRefusedAndLeavesNothing) {
  ce::clock::setSpeed(kClockSpeed);
  driver_test::DriverImage image(driver_test::ArmBuild7643());
  ASSERT_NE(image.module(), nullptr);
  campaign::Watchdog watchdog(kCycleBound);
  Totals totals;
  for (const uint64_t seed : Seeds()) {
    watchdog.arm("hostile cycle with seed " + std::to_string(seed));
    RunCycle(seed, totals);
    if (::testing::Test::HasFailure()) break;
  }
  watchdog.disarm();
  std::printf(
      "hostile campaign: %d devices plugged (%d pulled out during the attach), %d accepted, %d "
      "exchanges, %d client calls, %zu pointer events, %d report threads terminated\n",
      totals.plugged, totals.unpluggedDuringAttach, totals.accepted, totals.exchanges, totals.calls,
      totals.pointerEvents, totals.terminatedThreads);
  ::testing::Test::RecordProperty("devices", totals.plugged);
  ::testing::Test::RecordProperty("exchanges", totals.exchanges);
}

}  // namespace
}  // namespace hostile
