// Thousands of randomized controllers plugged into the real USB stack with the real
// TAVRIN1.dll, each pulled out at a random moment: during enumeration, the attach and its
// settings push, the report pump, or programs' exchanges on UTP1:. After every unplug
// nothing of the driver may be left, no answer may be wrong, and no cycle may hang.
// Each controller is a process of its own whose seed chooses both the controller and the
// schedule, so a seed that fails fails the same way when it is given again.
//
// HOSTILE_DEVICES and HOSTILE_FIRST_SEED raise the campaign; HOSTILE_BATCH sets how many
// controllers one process plugs one after the other.
#include <ce/trace.h>
#include <ce/usb_host.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "device_thread.h"
#include "driver_image.h"
#include "hostile_client.h"
#include "hostile_device.h"
#include "live_objects.h"
#include "seed_sweep.h"

namespace hostile {
namespace {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kDevices = 300;
#else
constexpr int kDevices = 3000;
#endif
constexpr uint64_t kFirstSeed = 20261220;
constexpr uint32_t kIdleDeviceMs = 600000;
const char* const kOneBatch = "HostileCampaign.ABatchOfRandomizedControllersLeavesNothing";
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

void RunCycle(uint64_t seed, Totals& totals) {
  const Profile profile = RandomProfile(seed);
  SCOPED_TRACE("controller " + std::to_string(seed) + ": " + profile.summary);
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
  std::vector<std::unique_ptr<DeviceThread>> threads;
  for (auto& client : clients)
    threads.push_back(std::make_unique<DeviceThread>([&client, &stop] { client->run(stop); }));

  auto clientsBusy = [&] {
    for (const auto& client : clients)
      if (client->busy()) return true;
    return false;
  };
  // Until the chosen moment, or until nothing more can happen.
  while (device->served() + exchanges < unplugAt && (clientsBusy() || !ce::usb::waitIdle(0))) {
    device->poke();
    Sleep(1);
  }
  const bool attachReturned = ce::trace::contains("attach TAVRIN1.dll");
  const bool duringAttach = !attachReturned && ce::trace::contains("TAVRIN: Had UTPCUSB instance");
  ce::usb::unplug(id);
  const size_t pointersAtUnplug = PointerEvents();
  // A report thread ends before the teardown goes on, unless the teardown gave up waiting
  // and terminated it; the platform then stops it only at its next wait.
  const bool terminated = live.above("threads") > 0;
  stop = true;
  threads.clear();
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

// The batch of controllers the seed names, one after the other in this process: the
// controllers seed * batch .. seed * batch + batch - 1 under the schedule of `seed`.
TEST(HostileCampaign, ABatchOfRandomizedControllersLeavesNothing) {
  const uint64_t seed = campaign::fromEnvironment("CE_TEST_SCHEDULE_SEED", kFirstSeed);
  const uint64_t batch = campaign::fromEnvironment("HOSTILE_BATCH", 10);
  driver_test::DriverImage image(driver_test::ArmBuild7643());
  ASSERT_NE(image.module(), nullptr);
  Totals totals;
  for (uint64_t controller = seed * batch; controller < (seed + 1) * batch; ++controller) {
    RunCycle(controller, totals);
    if (::testing::Test::HasFailure()) break;
  }
  std::printf(
      "hostile campaign: %d devices plugged (%d pulled out during the attach), %d accepted, %d "
      "exchanges, %d client calls, %zu pointer events, %d report threads terminated\n",
      totals.plugged, totals.unpluggedDuringAttach, totals.accepted, totals.exchanges, totals.calls,
      totals.pointerEvents, totals.terminatedThreads);
}

TEST(HostileCampaign, EveryRandomizedControllerIsServedOrRefusedAndLeavesNothing) {
  if (campaign::onTheRealClock()) GTEST_SKIP() << "schedule seeds need the virtual clock";
  const uint64_t batch = campaign::fromEnvironment("HOSTILE_BATCH", 10);
  const uint64_t devices = campaign::fromEnvironment("HOSTILE_DEVICES", kDevices);
  const uint64_t first = campaign::fromEnvironment("HOSTILE_FIRST_SEED", kFirstSeed / batch);
  const int processes = static_cast<int>((devices + batch - 1) / batch);
  const auto failures =
      campaign::sweepSeeds(kOneBatch, first, processes, {{"HOSTILE_BATCH", std::to_string(batch)}});
  for (const campaign::SweepFailure& failure : failures)
    ADD_FAILURE() << "schedule seed " << failure.seed << " failed (" << failure.how
                  << "); run it again with\n  " << failure.replay << "\n"
                  << failure.output;
  std::printf("hostile campaign: %d processes of %llu controllers from seed %llu, %zu failed\n",
              processes, static_cast<unsigned long long>(batch),
              static_cast<unsigned long long>(first), failures.size());
}

}  // namespace
}  // namespace hostile
