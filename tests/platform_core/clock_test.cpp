#include <ce/clock.h>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

class Clock : public ::testing::Test {
 protected:
  void TearDown() override { ce::clock::setSpeed(1); }
};

TEST_F(Clock, ASpeedChangeDoesNotMoveTheClock) {
  Sleep(50);
  double before = ce::clock::nowMsPrecise();
  ce::clock::setSpeed(1000);
  double after = ce::clock::nowMsPrecise();
  // Re-scaling the time since start would jump by about 50 s here.
  EXPECT_LT(after - before, 1000.0);
  EXPECT_GE(after, before);
}

TEST_F(Clock, SleepAndTickCountRunOnDeviceTime) {
  ce::clock::setSpeed(1000);
  DWORD before = GetTickCount();
  Sleep(2000);
  EXPECT_GE(GetTickCount() - before, 2000u);
}

TEST_F(Clock, HostDurationScalesWithTheSpeed) {
  ce::clock::setSpeed(100);
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(ce::clock::hostDuration(1000)),
            std::chrono::milliseconds(10));
  EXPECT_DOUBLE_EQ(ce::clock::speed(), 100);
}

TEST_F(Clock, NonPositiveSpeedsAreIgnored) {
  ce::clock::setSpeed(4);
  ce::clock::setSpeed(0);
  ce::clock::setSpeed(-2);
  EXPECT_DOUBLE_EQ(ce::clock::speed(), 4);
}

}  // namespace
