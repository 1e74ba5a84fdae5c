// Input queues on the virtual processor: what comes from outside is delivered only while no device
// thread is ready and the queue's thread waits, at a device time that fixes where in the
// run it came.
#include <ce/input_queue.h>
#include <ce/scheduler.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>
#include <vector>

#include "thread_helpers.h"
#include "virtual_clock.h"

namespace {

const bool kOnTheVirtualClock = UseTheVirtualClock();

// A device thread that waits on the queue and notes each input.
class Reader {
 public:
  explicit Reader(ce::sched::InputQueue& queue, int count)
      : thread_("reader", THREAD_PRIORITY_NORMAL, [this, &queue, count] {
          for (int i = 0; i < count; ++i) inputs.push_back(queue.wait());
        }) {}
  bool join() { return thread_.join(kNoHang); }
  std::vector<ce::sched::PostedInput> inputs;

 private:
  ce::sched::ServiceThread thread_;
};

TEST(InputQueue, AnInputDueWhileTheDeviceIsBusyIsDeliveredOnceItIsIdle) {
  ASSERT_TRUE(kOnTheVirtualClock);
  ce::sched::InputQueue queue("test");
  Reader reader(queue, 1);
  Sleep(1);  // the reader waits
  const int64_t due = ce::sched::nowUs() + 500;
  queue.postAt(due, 1, 7);
  // Platform calls for about 2 ms of device time: the input waits for the end of them.
  const int64_t busyUntil = due + 1500;
  while (ce::sched::nowUs() < busyUntil) GetTickCount();
  const int64_t idleAt = ce::sched::nowUs();
  EXPECT_TRUE(reader.inputs.empty());
  Sleep(10);
  ASSERT_TRUE(reader.join());
  ASSERT_EQ(reader.inputs.size(), 1u);
  EXPECT_EQ(reader.inputs[0].tag, 7u);
  EXPECT_GE(reader.inputs[0].us, idleAt);
  EXPECT_LT(reader.inputs[0].us, idleAt + 10'000);
}

TEST(InputQueue, AnInputIsDeliveredAtItsDeviceTimeAndTiesGoByOrderBeforeTheDeviceDeadline) {
  ce::sched::InputQueue queue("test");
  Reader reader(queue, 3);
  // The inputs due at a thread's wake-up time come in before it runs: a hand-written
  // `at 5.000000` meets the device as it was at 5 s, whatever falls due on the second.
  int64_t at = 0, sleeperWoke = 0;
  size_t takenBeforeIt = 99;
  HANDLE sleeper = startThread([&] {
    at = ce::sched::nowUs() + 20'000;
    queue.postAt(at + 5'000, 1, 30);
    queue.postAt(at, 9, 20);
    queue.postAt(at, 2, 10);
    ce::sched::sleep(20);
    sleeperWoke = ce::sched::nowUs();
    takenBeforeIt = reader.inputs.size();
    return DWORD{0};
  });
  ASSERT_TRUE(reader.join());
  WaitForSingleObject(sleeper, kNoHang);
  CloseHandle(sleeper);
  ASSERT_EQ(reader.inputs.size(), 3u);
  EXPECT_EQ(reader.inputs[0].tag, 10u);
  EXPECT_EQ(reader.inputs[1].tag, 20u);
  EXPECT_EQ(reader.inputs[2].tag, 30u);
  EXPECT_EQ(sleeperWoke, at);
  // Once the first has come in the device reached that time and the thread due then is
  // ready: it runs before the second comes in, at the same device time.
  EXPECT_EQ(takenBeforeIt, 1u);
  EXPECT_EQ(reader.inputs[0].us, at);
  EXPECT_EQ(reader.inputs[1].us, at);
  EXPECT_EQ(reader.inputs[2].us, at + 5'000);
}

TEST(InputQueue, AnInputFromAHostThreadIsDeliveredWhenTheDeviceIsIdle) {
  ce::sched::InputQueue queue("test");
  Reader reader(queue, 1);
  Sleep(1);
  std::thread outside([&] { queue.post(5); });
  outside.join();
  // Nothing came in while this thread held the processor.
  EXPECT_TRUE(reader.inputs.empty());
  const int64_t before = ce::sched::nowUs();
  Sleep(3);
  ASSERT_TRUE(reader.join());
  ASSERT_EQ(reader.inputs.size(), 1u);
  EXPECT_EQ(reader.inputs[0].tag, 5u);
  EXPECT_GE(reader.inputs[0].us, before);
  EXPECT_LT(reader.inputs[0].us, before + 3000);
}

TEST(InputQueue, AThreadWaitingOnAnOpenQueueIsNotStuck) {
  ce::sched::InputQueue queue("a person");
  Reader reader(queue, 1);
  Sleep(1);
  queue.open();
  EXPECT_FALSE(ce::sched::stuckReport().stuck);
  queue.close();
  const ce::sched::Stuck stuck = ce::sched::stuckReport();
  EXPECT_TRUE(stuck.stuck);
  EXPECT_FALSE(stuck.deadlock) << "it waits for a person, not for another thread";
  EXPECT_NE(stuck.threads.find("\"reader\""), std::string::npos) << stuck.threads;
  EXPECT_NE(stuck.threads.find("blocked in what comes in from outside (a person), no time-out"),
            std::string::npos)
      << stuck.threads;
  queue.postAt(0, 0, 1);
  EXPECT_FALSE(ce::sched::stuckReport().stuck) << "an input is still to be delivered";
  ASSERT_TRUE(reader.join());
}

}  // namespace
