// settle() on the real clock, where device threads run beside the caller: it returns once
// every other device thread is blocked in a platform wait, so what a thread is doing (a
// window put up before it has the focus) is done when the caller looks.
#include <ce/scheduler.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "real_clock.h"

namespace {

const bool kOnTheRealClock = UseTheRealClock();

TEST(RealClockSettle, WaitsUntilTheOtherThreadsBlock) {
  ASSERT_TRUE(kOnTheRealClock);
  HANDLE go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> woke = false;
  std::atomic<bool> done = false;
  ce::sched::ServiceThread worker("worker", THREAD_PRIORITY_NORMAL, [&] {
    WaitForSingleObject(go, INFINITE);
    woke = true;
    // Work of the host's, with no platform call, then a wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    done = true;
    WaitForSingleObject(go, INFINITE);
  });
  Sleep(20);
  EventModify(go, EVENT_SET);
  // A loaded host may not run the worker for a while: settle() is to wait for its work, so
  // it starts once the work has.
  while (!woke) Sleep(1);
  ce::sched::settle();
  EXPECT_TRUE(done);
  EventModify(go, EVENT_SET);
  EXPECT_TRUE(worker.join(10000));
  CloseHandle(go);
}

}  // namespace
