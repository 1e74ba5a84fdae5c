// Entrances on the virtual processor: what comes from outside comes in only while no device
// thread is ready and the entrance's thread waits, at a device time that fixes where in the
// run it came.
#include <ce/entrance.h>
#include <ce/scheduler.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>
#include <vector>

#include "thread_helpers.h"
#include "virtual_clock.h"

namespace {

const bool kOnTheVirtualClock = UseTheVirtualClock();

// A device thread that takes what comes in and notes each entry.
class Doorman {
 public:
  explicit Doorman(ce::sched::Entrance& entrance, int count)
      : thread_("doorman", THREAD_PRIORITY_NORMAL, [this, &entrance, count] {
          for (int i = 0; i < count; ++i) entries.push_back(entrance.take());
        }) {}
  bool join() { return thread_.join(kNoHang); }
  std::vector<ce::sched::Entry> entries;

 private:
  ce::sched::ServiceThread thread_;
};

TEST(Entrance, AKnockDueWhileTheDeviceIsBusyComesInOnceItIsIdle) {
  ASSERT_TRUE(kOnTheVirtualClock);
  ce::sched::Entrance entrance("test");
  Doorman doorman(entrance, 1);
  Sleep(1);  // the doorman waits
  const int64_t due = ce::sched::nowUs() + 500;
  entrance.knockAt(due, 1, 7);
  // Platform calls for about 2 ms of device time: the knock waits for the end of them.
  const int64_t busyUntil = due + 1500;
  while (ce::sched::nowUs() < busyUntil) GetTickCount();
  const int64_t idleAt = ce::sched::nowUs();
  EXPECT_TRUE(doorman.entries.empty());
  Sleep(10);
  ASSERT_TRUE(doorman.join());
  ASSERT_EQ(doorman.entries.size(), 1u);
  EXPECT_EQ(doorman.entries[0].tag, 7u);
  EXPECT_GE(doorman.entries[0].us, idleAt);
  EXPECT_LT(doorman.entries[0].us, idleAt + 10'000);
}

TEST(Entrance, AKnockComesInAtItsDeviceTimeAndTiesGoByOrderBeforeTheDeviceDeadline) {
  ce::sched::Entrance entrance("test");
  Doorman doorman(entrance, 3);
  // The knocks due at a thread's wake-up time come in before it runs: a hand-written
  // `at 5.000000` meets the device as it was at 5 s, whatever falls due on the second.
  int64_t at = 0, sleeperWoke = 0;
  size_t takenBeforeIt = 99;
  HANDLE sleeper = startThread([&] {
    at = ce::sched::nowUs() + 20'000;
    entrance.knockAt(at + 5'000, 1, 30);
    entrance.knockAt(at, 9, 20);
    entrance.knockAt(at, 2, 10);
    ce::sched::sleep(20);
    sleeperWoke = ce::sched::nowUs();
    takenBeforeIt = doorman.entries.size();
    return DWORD{0};
  });
  ASSERT_TRUE(doorman.join());
  WaitForSingleObject(sleeper, kNoHang);
  CloseHandle(sleeper);
  ASSERT_EQ(doorman.entries.size(), 3u);
  EXPECT_EQ(doorman.entries[0].tag, 10u);
  EXPECT_EQ(doorman.entries[1].tag, 20u);
  EXPECT_EQ(doorman.entries[2].tag, 30u);
  EXPECT_EQ(sleeperWoke, at);
  // Once the first has come in the device reached that time and the thread due then is
  // ready: it runs before the second comes in, at the same device time.
  EXPECT_EQ(takenBeforeIt, 1u);
  EXPECT_EQ(doorman.entries[0].us, at);
  EXPECT_EQ(doorman.entries[1].us, at);
  EXPECT_EQ(doorman.entries[2].us, at + 5'000);
}

TEST(Entrance, AKnockFromAHostThreadComesInWhenTheDeviceIsIdle) {
  ce::sched::Entrance entrance("test");
  Doorman doorman(entrance, 1);
  Sleep(1);
  std::thread outside([&] { entrance.knock(5); });
  outside.join();
  // Nothing came in while this thread held the processor.
  EXPECT_TRUE(doorman.entries.empty());
  const int64_t before = ce::sched::nowUs();
  Sleep(3);
  ASSERT_TRUE(doorman.join());
  ASSERT_EQ(doorman.entries.size(), 1u);
  EXPECT_EQ(doorman.entries[0].tag, 5u);
  EXPECT_GE(doorman.entries[0].us, before);
  EXPECT_LT(doorman.entries[0].us, before + 3000);
}

TEST(Entrance, AThreadAtAnOpenEntranceIsNotStuck) {
  ce::sched::Entrance entrance("a person");
  Doorman doorman(entrance, 1);
  Sleep(1);
  entrance.open();
  EXPECT_FALSE(ce::sched::stuckReport().stuck);
  entrance.close();
  const ce::sched::Stuck stuck = ce::sched::stuckReport();
  EXPECT_TRUE(stuck.stuck);
  EXPECT_FALSE(stuck.deadlock) << "it waits for a person, not for another thread";
  EXPECT_NE(stuck.threads.find("\"doorman\""), std::string::npos) << stuck.threads;
  EXPECT_NE(stuck.threads.find("blocked in what comes in from outside (a person), no time-out"),
            std::string::npos)
      << stuck.threads;
  entrance.knockAt(0, 0, 1);
  EXPECT_FALSE(ce::sched::stuckReport().stuck) << "a knock is still to come in";
  ASSERT_TRUE(doorman.join());
}

}  // namespace
