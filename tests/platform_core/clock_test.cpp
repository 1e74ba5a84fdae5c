// The real clock: device time on host time, scaled by the speed. These tests run in a
// program of their own, on the real clock.
#include <ce/clock.h>
#include <ce/scheduler.h>
#include <gtest/gtest.h>
#include <windows.h>

#include "real_clock.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace {

const bool kOnTheRealClock = UseTheRealClock();

class RealClock : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kOnTheRealClock); }
  void TearDown() override { ce::clock::setSpeed(1); }
};

TEST_F(RealClock, ASpeedChangeDoesNotMoveTheClock) {
  Sleep(50);
  double before = ce::clock::nowMsPrecise();
  ce::clock::setSpeed(ce::clock::kMaxSpeed);
  double after = ce::clock::nowMsPrecise();
  // Re-scaling the time since start would jump by about a second here.
  EXPECT_LT(after - before, 500.0);
  EXPECT_GE(after, before);
}

TEST_F(RealClock, SleepAndTickCountRunOnDeviceTime) {
  ce::clock::setSpeed(ce::clock::kMaxSpeed);
  DWORD before = GetTickCount();
  Sleep(400);
  EXPECT_GE(GetTickCount() - before, 400u);
}

TEST_F(RealClock, SpeedsOutsideTheRangeAreIgnored) {
  ce::clock::setSpeed(4);
  for (double speed : {0.0, -2.0, 1e-300, ce::clock::kMinSpeed / 2, ce::clock::kMaxSpeed * 2})
    ce::clock::setSpeed(speed);
  EXPECT_DOUBLE_EQ(ce::clock::speed(), 4);
}

// A wait that ends late, here because another thread held its lock, is how far the host fell
// behind device time.
TEST_F(RealClock, AWaitThatEndsLateIsTheHostsLag) {
  ce::sched::resetLag();
  std::mutex mutex;
  std::atomic<bool> waiting{false};
  bool held = false;
  std::thread waiter([&] {
    std::unique_lock lock(mutex);
    ce::sched::Condition never;
    // The waiter lets the lock go only in the wait: the test takes it while one of these
    // 10 ms waits runs, and holds it long after that wait's end.
    while (!held) {
      waiting = true;
      never.waitFor(lock, 10, {"a test"});
    }
  });
  while (!waiting) std::this_thread::yield();
  {
    std::lock_guard holder(mutex);
    held = true;
    Sleep(300);
  }
  waiter.join();
  EXPECT_GE(ce::sched::worstLagMs(), 250);
  ce::sched::resetLag();
  EXPECT_EQ(ce::sched::worstLagMs(), 0);
}

TEST_F(RealClock, TheClockIsChosenBeforeTheDeviceStarts) {
  GetTickCount();  // the calling thread is a device thread now
  std::string error;
  EXPECT_FALSE(ce::sched::configure({}, error));
  EXPECT_NE(error.find("before the device starts"), std::string::npos);
}

}  // namespace
