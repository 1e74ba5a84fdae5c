// A live session's virtual clock: device time goes on to the next deadline no faster than
// host time, and a knock from the host comes in at the device time host time stands for.
#include <ce/entrance.h>
#include <ce/scheduler.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "thread_helpers.h"
#include "virtual_clock.h"

namespace {

constexpr double kSpeed = 4;

bool UseThePacedClock() {
  if (!UseTheVirtualClock()) return false;
  ce::sched::paceToHost(kSpeed);
  return true;
}

const bool kPaced = UseThePacedClock();

using Host = std::chrono::steady_clock;

double hostMsSince(Host::time_point start) {
  return std::chrono::duration<double, std::milli>(Host::now() - start).count();
}

TEST(PacedClock, AnIdleDeviceWaitsForHostTime) {
  ASSERT_TRUE(kPaced);
  const Host::time_point start = Host::now();
  // How far the device is behind host time now, which it may make up while idle.
  const double behindMs =
      static_cast<double>(ce::sched::hostDeviceTimeUs() - ce::sched::nowUs()) / 1000;
  const DWORD before = GetTickCount();
  Sleep(400);
  EXPECT_EQ(GetTickCount() - before, 400u);
  EXPECT_GE(hostMsSince(start), (400 - behindMs) / kSpeed);
}

TEST(PacedClock, AKnockComesInAtTheDeviceTimeOfItsHostTime) {
  ce::sched::Entrance entrance("test");
  ce::sched::Entry entry;
  ce::sched::ServiceThread doorman("doorman", THREAD_PRIORITY_NORMAL,
                                   [&] { entry = entrance.take(); });
  Sleep(1);
  int64_t knockedAt = 0;
  std::thread outside([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    knockedAt = ce::sched::hostDeviceTimeUs();
    entrance.knock(3);
  });
  // Waiting for far longer, the device lets the knock in on the way.
  const int64_t sleepUntil = ce::sched::nowUs() + 1'000'000;
  ce::sched::sleep(1000);
  outside.join();
  ASSERT_TRUE(doorman.join(kNoHang));
  EXPECT_EQ(entry.tag, 3u);
  EXPECT_GE(entry.us, knockedAt);
  EXPECT_LT(entry.us, sleepUntil);
  EXPECT_GE(ce::sched::nowUs(), sleepUntil) << "the knock did not end the sleep";
}

// While the device waits for host time, a host thread that calls into the scheduler (here a
// notification nobody waits for) is not held up until the wait ends; nor does the wait end
// early for it.
TEST(PacedClock, AHostThreadIsNotHeldUpByAnIdleDevice) {
  std::mutex m;
  ce::sched::Condition nobodyWaits;
  double notifiedAfterMs = 0;
  std::thread outside([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const Host::time_point start = Host::now();
    std::lock_guard lock(m);
    nobodyWaits.notifyAll();
    notifiedAfterMs = hostMsSince(start);
  });
  const DWORD before = GetTickCount();
  Sleep(2000);  // half a second of host time at this speed
  EXPECT_EQ(GetTickCount() - before, 2000u);
  outside.join();
  EXPECT_LT(notifiedAfterMs, 250);
}

}  // namespace
