// The virtual processor: one device thread at a time, chosen by priority and then by the
// order they became ready; device time that jumps to the next deadline; and the device
// stopped, with every thread named, when it can never go on.
#include <ce/clock.h>
#include <ce/image.h>
#include <ce/scheduler.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "thread_helpers.h"
#include "virtual_clock.h"

namespace {

const bool kOnTheVirtualClock = UseTheVirtualClock();

TEST(VirtualProcessor, DeviceTimeJumpsToTheNextDeadline) {
  ASSERT_TRUE(kOnTheVirtualClock);
  const DWORD start = GetTickCount();
  Sleep(250);
  EXPECT_EQ(GetTickCount() - start, 250u);
  HANDLE never = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(never, 60000), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(GetTickCount() - start, 60250u);
  CloseHandle(never);
}

TEST(VirtualProcessor, APollingLoopSeesTimePass) {
  const DWORD start = GetTickCount();
  unsigned polls = 0;
  while (GetTickCount() - start < 5) ++polls;
  // Each platform call takes a microsecond of device time, so about a thousand a ms.
  EXPECT_GT(polls, 2000u);
  EXPECT_LT(polls, 10000u);
}

// Threads made ready together run by priority, and those of one priority in the order
// they became ready; none runs before the one that readied them blocks.
TEST(VirtualProcessor, ReadyThreadsRunByPriorityThenInTheOrderTheyCame) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<int> order;
  std::vector<HANDLE> threads;
  const int priorities[] = {THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_NORMAL,
                            THREAD_PRIORITY_TIME_CRITICAL};
  for (int i = 0; i < 4; ++i) {
    threads.push_back(startThread([&, i] {
      WaitForSingleObject(go, INFINITE);
      order.push_back(i);
      return DWORD{0};
    }));
    SetThreadPriority(threads.back(), priorities[i]);
  }
  Sleep(1);  // every thread is waiting now
  EventModify(go, EVENT_SET);
  EXPECT_TRUE(order.empty());
  WaitForMultipleObjects(4, threads.data(), TRUE, INFINITE);
  EXPECT_EQ(order, (std::vector<int>{3, 1, 0, 2}));
  for (HANDLE t : threads) CloseHandle(t);
  CloseHandle(go);
}

// A thread of normal priority polls the tick count, never waiting, beside a thread it made
// ready: that thread gets the processor at the poller's first platform call after it may,
// by priority or by the quantum, and not before.
struct TakeOver {
  const char* what;
  int readyPriority;
  void (*change)(HANDLE ready);  // by the poller, once the other thread is ready
  DWORD earliestMs, latestMs;    // when the ready thread runs, from the poller's start
};

void PrintTo(const TakeOver& how, std::ostream* out) {
  *out << how.what;
}

class ReadyThread : public ::testing::TestWithParam<TakeOver> {};

TEST_P(ReadyThread, TakesTheProcessorFromAPollerOnceItMay) {
  const TakeOver& how = GetParam();
  constexpr DWORD kPollMs = 300;
  DWORD ranAtMs = kNoHang;
  HANDLE poller = startThread([&] {
    const DWORD start = GetTickCount();
    std::atomic<bool> ran{false};
    HANDLE ready = startThread([&] {
      ranAtMs = GetTickCount() - start;
      ran = true;
      return DWORD{0};
    });
    SetThreadPriority(ready, how.readyPriority);
    if (how.change) how.change(ready);
    while (!ran && GetTickCount() - start < kPollMs) {
    }
    WaitForSingleObject(ready, kNoHang);
    CloseHandle(ready);
    return DWORD{0};
  });
  WaitForSingleObject(poller, kNoHang);
  CloseHandle(poller);
  EXPECT_GE(ranAtMs, how.earliestMs);
  EXPECT_LE(ranAtMs, how.latestMs);
}

INSTANTIATE_TEST_SUITE_P(
    ByPriorityAndQuantum, ReadyThread,
    ::testing::Values(
        TakeOver{"RaisedAboveThePoller", THREAD_PRIORITY_NORMAL,
                 [](HANDLE ready) { SetThreadPriority(ready, THREAD_PRIORITY_HIGHEST); }, 0, 0},
        TakeOver{"WhenThePollerLowersItself", THREAD_PRIORITY_NORMAL,
                 [](HANDLE) { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST); }, 0,
                 0},
        TakeOver{"OfThePollersPriorityAfterTheQuantum", THREAD_PRIORITY_NORMAL, nullptr, 99, 101},
        TakeOver{"BelowThePollerOnlyOnceThePollerWaits", THREAD_PRIORITY_BELOW_NORMAL, nullptr, 300,
                 301}),
    [](const ::testing::TestParamInfo<TakeOver>& info) { return std::string(info.param.what); });

// A wait whose time runs out while a thread of a better priority has the processor, which
// then sets the event before the waiter runs: the wait is satisfied, not timed out, and
// took the event, so no set is lost.
TEST(VirtualProcessor, AWaitSatisfiedAfterItsTimeRanOutTakesTheEvent) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const DWORD start = GetTickCount();
  HANDLE waiter = startThread([=] { return WaitForSingleObject(event, 10); });
  Sleep(1);  // the waiter is in its wait
  HANDLE setter = startThread([=] {
    while (GetTickCount() - start < 20) {
    }
    SetEvent(event);
    return DWORD{0};
  });
  SetThreadPriority(setter, THREAD_PRIORITY_HIGHEST);
  HANDLE threads[] = {waiter, setter};
  ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, kNoHang), WAIT_OBJECT_0);
  DWORD result = 0;
  ASSERT_TRUE(GetExitCodeThread(waiter, &result));
  EXPECT_EQ(result, WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  for (HANDLE t : threads) CloseHandle(t);
  CloseHandle(event);
}

TEST(VirtualProcessor, SettleReturnsOnceNoOtherThreadIsReady) {
  HANDLE go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  int steps = 0;
  HANDLE thread = startThread([&] {
    WaitForSingleObject(go, INFINITE);
    for (int i = 0; i < 3; ++i) {
      ++steps;
      Sleep(0);
    }
    return DWORD{0};
  });
  Sleep(1);
  EventModify(go, EVENT_SET);
  const DWORD before = GetTickCount();
  ce::sched::settle();
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(GetTickCount(), before);  // nothing was waited out
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(go);
}

// A thread that polls the tick count makes platform calls all the time but never waits:
// settle() gives up on it after a second of device time, not when the poller stops.
TEST(VirtualProcessor, SettleEndsAfterASecondBesideAPoller) {
  std::atomic<bool> stop{false};
  const DWORD start = GetTickCount();
  HANDLE poller = startThread([&] {
    while (!stop && GetTickCount() - start < 20000) {
    }
    return DWORD{0};
  });
  Sleep(1);
  ce::sched::settle();
  const DWORD settled = GetTickCount() - start;
  stop = true;
  WaitForSingleObject(poller, INFINITE);
  CloseHandle(poller);
  EXPECT_GE(settled, 1000u);
  EXPECT_LT(settled, 1200u);
}

// A notify wakes the threads waiting when it comes: not one that begins to wait later, nor
// one whose wait timed out and that now waits elsewhere, but one that waits on it again.
TEST(VirtualProcessor, ANotifyWakesOnlyTheThreadsWaitingWhenItComes) {
  std::mutex lock;
  ce::sched::Condition condition;
  const int64_t start = ce::sched::nowUs();
  auto msSinceStart = [&] { return (ce::sched::nowUs() - start) / 1000; };
  bool firstNotified = true, secondNotified = false;
  int64_t timedOutAt = 0, sleptUntil = 0, wokenAt = 0;
  ce::sched::ServiceThread waiter("waiter", THREAD_PRIORITY_NORMAL, [&] {
    std::unique_lock held(lock);
    firstNotified = condition.waitFor(held, 5, {"the first wait"});
    timedOutAt = msSinceStart();
    held.unlock();
    Sleep(10);
    sleptUntil = msSinceStart();
    held.lock();
    secondNotified = condition.waitFor(held, kNoHang, {"the second wait"});
    wokenAt = msSinceStart();
  });
  {
    std::lock_guard held(lock);
    condition.notifyAll();  // before the waiter runs
  }
  Sleep(10);
  {
    std::lock_guard held(lock);
    condition.notifyAll();  // while the waiter sleeps
  }
  Sleep(10);
  {
    std::lock_guard held(lock);
    condition.notifyAll();
  }
  EXPECT_TRUE(waiter.join(kNoHang));
  EXPECT_FALSE(firstNotified);
  EXPECT_EQ(timedOutAt, 5);
  EXPECT_EQ(sleptUntil, 15);
  EXPECT_TRUE(secondNotified);
  EXPECT_EQ(wokenAt, 20);
}

// Objects a host thread made before its first platform call go after its end: their
// platform calls, a leaf call among them, are no device thread's and charge no device time.
TEST(VirtualProcessor, PlatformCallsAfterAHostThreadsEndChargeNothing) {
  struct CallsAtTheEnd {
    int64_t* charged = nullptr;
    ~CallsAtTheEnd() {
      const int64_t before = ce::sched::nowUs();
      GetTickCount();
      SetLastError(ERROR_SUCCESS);
      *charged = ce::sched::nowUs() - before;
    }
  };
  int64_t charged = -1;
  std::atomic<bool> called{false};
  std::thread host([&] {
    static thread_local CallsAtTheEnd atTheEnd;
    atTheEnd.charged = &charged;
    GetTickCount();  // a device thread from here to its end
    called = true;
  });
  // Off the processor until the host thread has ended; then this thread has it, so device
  // time moves only by what the host thread's last objects charge.
  while (!called) Sleep(1);
  host.join();
  EXPECT_EQ(charged, 0);
}

// An idle-priority thread holds a critical section that a time-critical thread wants,
// while a thread of normal priority polls Sleep(0): the owner runs at its waiter's
// priority until it leaves, so the waiter gets in once the owner's 10 ms are over.
TEST(PriorityInheritance, TheOwnerOfACriticalSectionRunsAtItsWaitersPriority) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const DWORD start = GetTickCount();
  HANDLE owner = startThread([&] {
    EnterCriticalSection(&section);
    SetEvent(held);
    Sleep(10);
    LeaveCriticalSection(&section);
    return DWORD{0};
  });
  SetThreadPriority(owner, THREAD_PRIORITY_IDLE);
  WaitForSingleObject(held, INFINITE);

  std::atomic<bool> entered{false};
  DWORD enteredAt = 0;
  HANDLE waiter = startThread([&] {
    EnterCriticalSection(&section);
    enteredAt = GetTickCount() - start;
    entered = true;
    LeaveCriticalSection(&section);
    return DWORD{0};
  });
  SetThreadPriority(waiter, THREAD_PRIORITY_TIME_CRITICAL);
  HANDLE poller = startThread([&] {
    while (!entered && GetTickCount() - start < 5000) Sleep(0);
    return DWORD{0};
  });
  HANDLE threads[] = {owner, waiter, poller};
  WaitForMultipleObjects(3, threads, TRUE, INFINITE);
  EXPECT_GE(enteredAt, 10u);
  EXPECT_LT(enteredAt, 20u);
  EXPECT_EQ(GetThreadPriority(owner), THREAD_PRIORITY_IDLE);  // its own, never the raised one
  for (HANDLE t : threads) CloseHandle(t);
  CloseHandle(held);
  DeleteCriticalSection(&section);
}

class DeviceStops : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ce::image::setRoot(PLATFORM_CORE_IMAGE);
  }
  // The test's thread is the device's first, then the program's.
  static void run(const char16_t* program) {
    GetTickCount();
    ce::image::Program started;
    std::string error;
    if (!ce::image::runProgram(program, started, error)) std::abort();
  }
};

TEST_F(DeviceStops, ADeadlockNamesEveryThreadAndWhatItWaitsOn) {
  EXPECT_EXIT(
      {
        run(u"\\Programs\\Deadlock.exe");
        HANDLE never = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        WaitForSingleObject(never, INFINITE);
      },
      ::testing::ExitedWithCode(ce::sched::kStoppedStatus),
      "deadlock: threads wait on one another, every device thread is blocked and nothing is "
      "due\n"
      "  thread 1 \"host thread\" \\(priority 3\\): blocked in WaitForSingleObject on 0x.*, no "
      "time-out\n"
      "  thread 2 \"Deadlock.exe\" \\(priority 3\\): blocked in WaitForMultipleObjects on 0x.*\n"
      "  thread 3 \"Deadlock.exe\" \\(priority 3\\): blocked in EnterCriticalSection on 0x.*, "
      "held by thread 4, no time-out\n"
      "  thread 4 \"Deadlock.exe\" \\(priority 3\\): blocked in EnterCriticalSection on 0x.*, "
      "held by thread 3, no time-out\n");
}

// Threads that wait for what no thread will do, none of them for another thread: the device
// is idle for good, and says so, not "deadlock".
TEST_F(DeviceStops, AWaitForWhatNoThreadWillDoLeavesTheDeviceIdleForGood) {
  EXPECT_EXIT(
      {
        HANDLE never = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        WaitForSingleObject(never, INFINITE);
      },
      ::testing::ExitedWithCode(ce::sched::kStoppedStatus),
      "the device is idle for good: every device thread is blocked, nothing is due and no "
      "thread is left to give it input\n"
      "  thread 1 \"host thread\" \\(priority 3\\): blocked in WaitForSingleObject on 0x.*, no "
      "time-out\n");
}

// As the process ends, a platform thread woken by its end and waiting again, with nothing
// due, is nothing stuck: the process ends normally.
TEST_F(DeviceStops, AThreadLeftWaitingAsTheProcessEndsStopsNothing) {
  EXPECT_EXIT(
      {
        struct Work {
          std::mutex lock;
          ce::sched::Condition more;
          std::unique_ptr<ce::sched::ServiceThread> waiter;
        };
        static Work* work = new Work;  // never destroyed: it outlives the process's end
        work->waiter =
            std::make_unique<ce::sched::ServiceThread>("waiter", THREAD_PRIORITY_NORMAL, [] {
              std::unique_lock lock(work->lock);
              for (;;) work->more.waitFor(lock, ce::sched::kForeverMs, {"more work"});
            });
        Sleep(1);
        {
          std::lock_guard lock(work->lock);
          work->more.notifyAll();
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A low-priority owner that can never leave its critical section: the report names the
// owner, the priority it was raised to and the waiter it holds up.
TEST_F(DeviceStops, ADeadlockNamesTheOwnerOfACriticalSectionAndItsRaisedPriority) {
  EXPECT_EXIT(
      {
        GetTickCount();
        CRITICAL_SECTION section;
        InitializeCriticalSection(&section);
        HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE owner = startThread([&] {
          EnterCriticalSection(&section);
          WaitForSingleObject(never, INFINITE);
          return DWORD{0};
        });
        SetThreadPriority(owner, THREAD_PRIORITY_IDLE);
        Sleep(1);
        HANDLE waiter = startThread([&] {
          EnterCriticalSection(&section);
          return DWORD{0};
        });
        SetThreadPriority(waiter, THREAD_PRIORITY_TIME_CRITICAL);
        WaitForSingleObject(waiter, INFINITE);
      },
      ::testing::ExitedWithCode(ce::sched::kStoppedStatus),
      "deadlock: threads wait on one another, every device thread is blocked and nothing is "
      "due\n"
      "  thread 1 \"host thread\" \\(priority 3\\): blocked in WaitForSingleObject on 0x.*\n"
      "  thread 2 \".*\" \\(priority 7, raised to 0 by a thread waiting for a critical section "
      "it holds\\): blocked in WaitForSingleObject on 0x.*, no time-out\n"
      "  thread 3 \".*\" \\(priority 0\\): blocked in EnterCriticalSection on 0x.*, held by "
      "thread 2, no time-out\n");
}

TEST_F(DeviceStops, AThreadThatNeverGivesTheProcessorBackIsNamedWithItsLastCall) {
  EXPECT_EXIT(
      {
        setenv("CE_TEST_RUNAWAY_SECONDS", "1", 1);
        run(u"\\Programs\\Spinner.exe");
        Sleep(10);
      },
      ::testing::ExitedWithCode(ce::sched::kStoppedStatus),
      "runaway: the device thread 2 \"Spinner.exe\" held the processor for 1 s without a "
      "platform call, computing; its last platform call was GetTickCount\n"
      "  thread 1 \"host thread\" \\(priority 3\\): blocked in Sleep, due in 9 ms\n"
      "  thread 2 \"Spinner.exe\" \\(priority 3\\): running\n");
}

// A thread that blocks in the host's kernel (a host wait of its own) while it holds the
// processor is caught as well, though it uses no processor time.
TEST_F(DeviceStops, AThreadBlockedOutsideThePlatformIsNamedWithItsLastCall) {
  EXPECT_EXIT(
      {
        setenv("CE_TEST_RUNAWAY_SECONDS", "1", 1);
        HANDLE blocked = startThread([] {
          GetTickCount();
          std::this_thread::sleep_for(std::chrono::seconds(30));
          return DWORD{0};
        });
        WaitForSingleObject(blocked, INFINITE);
      },
      ::testing::ExitedWithCode(ce::sched::kStoppedStatus),
      "runaway: the device thread 2 \".*\" held the processor for 1 s without a platform call, "
      "blocked outside the platform; its last platform call was GetTickCount\n");
}

// A loaded host: the thread that holds the processor is ready to run, but the host gives
// its processor to others (here two busy host threads beside it, while it runs at the
// host's idle priority). Two seconds of that, with hardly any processor time used, are no
// runaway; the thread goes on and the device ends normally.
TEST_F(DeviceStops, AThreadTheHostDoesNotRunIsNoRunaway) {
  EXPECT_EXIT(
      {
        setenv("CE_TEST_RUNAWAY_SECONDS", "1", 1);
        std::atomic<bool> busy{true};
        HANDLE starved = startThread([&] {
          GetTickCount();
          cpu_set_t here;
          CPU_ZERO(&here);
          CPU_SET(sched_getcpu(), &here);
          // Started before this thread goes idle, so they do not take its host priority.
          std::vector<std::thread> loads;
          for (int i = 0; i < 2; ++i)
            loads.emplace_back([&] {
              sched_setaffinity(0, sizeof(here), &here);
              const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
              while (std::chrono::steady_clock::now() < end) {
              }
              busy = false;
            });
          sched_param priority{};
          sched_setscheduler(0, SCHED_IDLE, &priority);
          while (busy) {
          }
          sched_setscheduler(0, SCHED_OTHER, &priority);
          for (std::thread& load : loads) load.join();
          return DWORD{0};
        });
        WaitForSingleObject(starved, INFINITE);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The watch's limit from the environment is a whole number of seconds in range, or the
// device does not start.
class RunawayLimit : public DeviceStops, public ::testing::WithParamInterface<const char*> {};

TEST_P(RunawayLimit, OutOfRangeIsRefusedByName) {
  EXPECT_EXIT(
      {
        setenv("CE_TEST_RUNAWAY_SECONDS", GetParam(), 1);
        GetTickCount();
      },
      ::testing::ExitedWithCode(2),
      "CE_TEST_RUNAWAY_SECONDS must be a whole number of seconds from 1 to 3600, not \"" +
          std::string(GetParam()) + "\"");
}

INSTANTIATE_TEST_SUITE_P(Values, RunawayLimit,
                         ::testing::Values("0", "-1", "abc", "2147483648", "1.5", "3601"));

}  // namespace
