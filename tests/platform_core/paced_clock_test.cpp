// A live session's virtual clock: device time goes on to the next deadline no faster than
// host time, and an input posted from the host is delivered at the device time host time stands
// for.
#include <ce/input_queue.h>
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

TEST(PacedClock, AnInputIsDeliveredAtTheDeviceTimeOfItsHostTime) {
  ce::sched::InputQueue queue("test");
  ce::sched::PostedInput input;
  ce::sched::ServiceThread reader("reader", THREAD_PRIORITY_NORMAL, [&] { input = queue.wait(); });
  Sleep(1);
  int64_t postedAt = 0;
  std::thread outside([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    postedAt = ce::sched::hostDeviceTimeUs();
    queue.post(3);
  });
  // Waiting for far longer, the device delivers the input on the way.
  const int64_t sleepUntil = ce::sched::nowUs() + 1'000'000;
  ce::sched::sleep(1000);
  outside.join();
  ASSERT_TRUE(reader.join(kNoHang));
  EXPECT_EQ(input.tag, 3u);
  EXPECT_GE(input.us, postedAt);
  EXPECT_LT(input.us, sleepUntil);
  EXPECT_GE(ce::sched::nowUs(), sleepUntil) << "the input did not end the sleep";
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
