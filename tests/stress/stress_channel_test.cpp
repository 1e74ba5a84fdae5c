// Eight programs exchange their own commands on UTP1: and change settings while the
// controller streams touch reports at 1 kHz and is unplugged and plugged in again and
// again. Every reply a program reads must be the reply to its own command, and after the
// last unplug nothing of the driver may be left. The same run, shorter, is then made under
// hundreds of schedule seeds, each in a process of its own.
//
// STRESS_CLIENTS and STRESS_REPLUGS raise the counts of one run; STRESS_SEEDS and
// STRESS_FIRST_SEED the seeds the sweep gives it (STRESS_SWEEP_REPLUGS its replugs).
#include <ce/scheduler.h>
#include <ce/trace.h>
#include <ce/usb_host.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include "device_thread.h"
#include "driver_image.h"
#include "live_objects.h"
#include "seed_sweep.h"
#include "stress_client.h"
#include "tag_revealing_controller.h"
#include "utp_commands.h"

namespace stress {
namespace {

constexpr int kReportsPerSecond = 1000;
constexpr uint32_t kLongestStayMs = 300;  // device time plugged in after the attach
constexpr BYTE kFirstClientIndex = 0x50;
const char* const kOneRun = "StressChannel.EightClientsKeepTheirRepliesThroughReplugsAt1kHz";
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kSweepSeeds = 50;
#else
constexpr int kSweepSeeds = 200;
#endif

// Tags of the driver's own "SP" pushes at attach, for every value the clients may set.
std::set<uint8_t> PushTags() {
  std::set<uint8_t> tags;
  for (WORD value = 0; value < 4; ++value)
    for (BYTE index :
         {UTP_PARAM_REPORT_MODE, UTP_PARAM_ROTATION, UTP_PARAM_HID_MODE, UTP_PARAM_ENABLE_RIGHT})
      tags.insert(ReplyTag(campaign::SetParameterCommand(index, value)));
  return tags;
}

// Each client its own parameter and value, chosen so that no two commands of the test,
// the driver's included, share a reply tag.
std::vector<ClientPlan> MakePlans(int clients) {
  std::set<uint8_t> taken = PushTags();
  std::vector<ClientPlan> plans;
  for (int i = 0; i < clients; ++i) {
    ClientPlan plan{};
    plan.index = static_cast<BYTE>(kFirstClientIndex + i);
    plan.getCommand = campaign::GetParameterCommand(plan.index);
    plan.getTag = ReplyTag(plan.getCommand);
    EXPECT_TRUE(taken.insert(plan.getTag).second) << "GP of client " << i;
    for (plan.value = static_cast<WORD>(0x1000 * (i + 1));; ++plan.value) {
      plan.setCommand = campaign::SetParameterCommand(plan.index, plan.value);
      plan.setTag = ReplyTag(plan.setCommand);
      if (taken.insert(plan.setTag).second) break;
    }
    plans.push_back(plan);
  }
  return plans;
}

size_t PointerEvents() {
  size_t count = 0;
  for (const ce::trace::Line& line : ce::trace::lines()) count += line.kind == "pointer";
  return count;
}

// Until the stack has run USBDeviceAttach; true when the driver took the device.
bool AttachAccepted(int id) {
  while (!ce::trace::contains("attach TAVRIN1.dll accepted=")) Sleep(1);
  return ce::usb::accepted(id);
}

TEST(StressChannel, EightClientsKeepTheirRepliesThroughReplugsAt1kHz) {
  const int clientCount = static_cast<int>(campaign::fromEnvironment("STRESS_CLIENTS", 8));
  const int plugs = static_cast<int>(campaign::fromEnvironment("STRESS_REPLUGS", 20));
  driver_test::DriverImage image(driver_test::ArmBuild7643());
  ASSERT_NE(image.module(), nullptr);
  const std::vector<ClientPlan> plans = MakePlans(clientCount);
  ASSERT_FALSE(::testing::Test::HasFailure());

  ce::device::ControllerConfig config;
  config.replyTags = true;
  config.faults.rateHz = kReportsPerSecond;
  std::string error;
  auto controller = ce::device::TouchController::create(config, error);
  ASSERT_NE(controller, nullptr) << error;
  auto device = std::make_shared<TagRevealingController>(controller);

  const campaign::LiveObjects live;
  std::atomic<bool> stop{false};
  std::vector<std::unique_ptr<StressClient>> clients;
  std::vector<std::unique_ptr<DeviceThread>> threads;
  for (int i = 0; i < clientCount; ++i) {
    clients.push_back(std::make_unique<StressClient>(plans[i], i));
    threads.push_back(std::make_unique<DeviceThread>(
        [client = clients.back().get(), &stop] { client->run(stop); }));
  }

  controller->penDown(320, 240);
  size_t pointerEvents = 0;
  uint32_t pumpedMs = 0;  // device time plugged in after the attach
  int accepted = 0;
  for (int plug = 0; plug < plugs; ++plug) {
    ce::trace::clear();
    const int id = ce::usb::plug(device);
    accepted += AttachAccepted(id);
    const uint32_t stay = static_cast<uint32_t>(plug * 37 % kLongestStayMs);
    ce::sched::sleep(stay);
    pumpedMs += stay;
    ce::usb::unplug(id);
    pointerEvents += PointerEvents();
  }
  stop = true;
  threads.clear();
  controller->penUp();

  EXPECT_EQ(accepted, plugs);
  EXPECT_EQ(live.leftOver(), "");
  campaign::StreamClient probe;
  EXPECT_FALSE(probe.open());
  EXPECT_EQ(probe.openError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
  EXPECT_GT(pointerEvents, 0u);
  int checked = 0;
  int empty = 0;
  int settings = 0;
  for (const auto& client : clients) {
    EXPECT_EQ(client->fault(), "");
    EXPECT_GT(client->checkedReplies(), 0);
    checked += client->checkedReplies();
    empty += client->emptyReplies();
    settings += client->settingCalls();
  }
  std::printf(
      "stress: %d plugs, %d replies checked, %d empty, %d setting calls, %zu pointer events "
      "(%.0f reports a second of device time attached)\n",
      plugs, checked, empty, settings, pointerEvents,
      static_cast<double>(pointerEvents / 2) * 1000.0 / std::max<uint32_t>(pumpedMs, 1));
}

TEST(StressChannel, KeepsEveryReplyWithItsCommandUnderHundredsOfSchedules) {
  if (campaign::onTheRealClock()) GTEST_SKIP() << "schedule seeds need the virtual clock";
  const uint64_t first = campaign::fromEnvironment("STRESS_FIRST_SEED", 1);
  const int seeds = static_cast<int>(campaign::fromEnvironment("STRESS_SEEDS", kSweepSeeds));
  const std::string replugs = std::to_string(campaign::fromEnvironment("STRESS_SWEEP_REPLUGS", 2));
  const auto failures = campaign::sweepSeeds(kOneRun, first, seeds, {{"STRESS_REPLUGS", replugs}});
  for (const campaign::SweepFailure& failure : failures)
    ADD_FAILURE() << "schedule seed " << failure.seed << " failed (" << failure.how
                  << "); run it again with\n  " << failure.replay << "\n"
                  << failure.output;
  std::printf("stress: %d schedule seeds from %llu, %zu failed\n", seeds,
              static_cast<unsigned long long>(first), failures.size());
}

}  // namespace
}  // namespace stress
