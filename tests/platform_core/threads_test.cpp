/*
 * Checks a platform thread's life through its handle: exit codes, termination, priorities,
 * suspended start, last error and calls on a closed handle. Most tests start a body with
 * startThread, hold it on an event or let it finish, then read what it saw from its exit code or a
 * captured atomic. Locals captured by reference must outlive the thread, so the tests wait for its
 * end before they return.
 */
#include <ce/clock.h>
#include <ce/live_counts.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "thread_helpers.h"

namespace {

class Threads : public ::testing::Test {
 protected:
  void SetUp() override { ce::clock::setSpeed(100); }
  void TearDown() override { ce::clock::setSpeed(1); }
};

// Until the live thread count is back at `count` (a terminated thread ends a little later
// than its handle is signalled).
bool threadsBackTo(int64_t count) {
  // Gives up after 2000 sleeps of 10 ms, about 20 s on the platform's clock, so a thread that
  // never ends fails the test instead of hanging it.
  for (int i = 0; i < 2000; ++i) {
    if (ce::live::count("threads") == count) return true;
    Sleep(10);
  }
  return false;
}

TEST_F(Threads, ExitCodeIsStillActiveUntilTheThreadReturns) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = startThread([=] {
    WaitForSingleObject(go, kNoHang);
    return DWORD{1234};
  });
  ASSERT_NE(thread, nullptr);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // A zero time-out only polls: the thread is still held on the event, so its handle is not
  // signalled yet.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(thread, kNoHang), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 1234u);
  CloseHandle(thread);
  CloseHandle(go);
}

TEST_F(Threads, TerminateThreadEndsAThreadBlockedInAWait) {
  int64_t threadsBefore = ce::live::count("threads");
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE waiting = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> wentOn{false};
  HANDLE thread = startThread([&, never, waiting] {
    // Tells the test that the body is running, so the termination hits a started thread, not one
    // that has yet to begin.
    SetEvent(waiting);
    WaitForSingleObject(never, INFINITE);
    wentOn = true;
    return DWORD{0};
  });
  ASSERT_EQ(WaitForSingleObject(waiting, kNoHang), WAIT_OBJECT_0);

  ASSERT_TRUE(TerminateThread(thread, 0xFFFFFFFF));
  // The zero time-out requires the handle to be signalled by the time TerminateThread has
  // returned.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 0xFFFFFFFFu);
  // Comes before the check of wentOn: once the count is back, the thread can no longer write to
  // that local.
  EXPECT_TRUE(threadsBackTo(threadsBefore));
  EXPECT_FALSE(wentOn);
  CloseHandle(thread);
  CloseHandle(never);
  CloseHandle(waiting);
}

TEST_F(Threads, TerminateThreadEndsAThreadInSleep) {
  int64_t threadsBefore = ce::live::count("threads");
  std::atomic<bool> wentOn{false};
  HANDLE sleeping = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = startThread([&, sleeping] {
    SetEvent(sleeping);
    Sleep(INFINITE);
    wentOn = true;
    return DWORD{0};
  });
  ASSERT_EQ(WaitForSingleObject(sleeping, kNoHang), WAIT_OBJECT_0);
  ASSERT_TRUE(TerminateThread(thread, 9));
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(threadsBackTo(threadsBefore));
  EXPECT_FALSE(wentOn);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 9u);
  CloseHandle(thread);
  CloseHandle(sleeping);
}

TEST_F(Threads, ExitThreadSetsTheExitCode) {
  HANDLE thread = startThread([] {
    ExitThread(77);
    // Becomes the exit code only if ExitThread were to return, which the check for 77 would catch.
    return DWORD{1};
  });
  EXPECT_EQ(WaitForSingleObject(thread, kNoHang), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 77u);
  CloseHandle(thread);
}

TEST_F(Threads, PrioritiesZeroToSevenAreKept) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = startThread([=] { return WaitForSingleObject(go, kNoHang); });
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
  // Runs from 0, the most urgent, to 7, idle, so the thread is left at 7 for the check after the
  // refused values.
  for (int p = THREAD_PRIORITY_TIME_CRITICAL; p <= THREAD_PRIORITY_IDLE; ++p) {
    ASSERT_TRUE(SetThreadPriority(thread, p));
    EXPECT_EQ(GetThreadPriority(thread), p);
  }
  for (int bad : {-1, 8, 255}) {
    EXPECT_FALSE(SetThreadPriority(thread, bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_IDLE);
  SetEvent(go);
  WaitForSingleObject(thread, kNoHang);
  CloseHandle(thread);
  CloseHandle(go);
}

TEST_F(Threads, GetCurrentThreadNamesTheCallingThread) {
  ASSERT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_HIGHEST);
  std::atomic<int> seenThere{-1};
  HANDLE thread = startThread([&] {
    // GetCurrentThread gives a pseudo-handle that means whichever thread uses it, so the new
    // thread reads its own normal priority, not its creator's highest.
    seenThere = GetThreadPriority(GetCurrentThread());
    return GetCurrentThreadId();
  });
  WaitForSingleObject(thread, kNoHang);
  EXPECT_EQ(seenThere, THREAD_PRIORITY_NORMAL);
  DWORD otherId = 0;
  GetExitCodeThread(thread, &otherId);
  EXPECT_NE(otherId, GetCurrentThreadId());
  CloseHandle(thread);
}

TEST_F(Threads, SuspendedThreadStartsOnResume) {
  std::atomic<bool> ran{false};
  // Calls CreateThread directly because startThread passes no creation flags; the lambda captures
  // nothing, so it converts to a thread procedure and gets the flag through its parameter.
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        *static_cast<std::atomic<bool>*>(p) = true;
        return 5;
      },
      &ran, CREATE_SUSPENDED, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 100), WAIT_TIMEOUT);
  EXPECT_FALSE(ran);
  // ResumeThread returns the suspend count from before the call: 1 here, which drops to 0 and lets
  // the thread run.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, kNoHang), WAIT_OBJECT_0);
  EXPECT_TRUE(ran);
  CloseHandle(thread);
}

TEST_F(Threads, LastErrorBelongsToEachThread) {
  SetLastError(111);
  HANDLE thread = startThread([] {
    DWORD inherited = GetLastError();
    SetLastError(222);
    return inherited;
  });
  WaitForSingleObject(thread, kNoHang);
  // Starts at 1 so that a failed GetExitCodeThread cannot pass for the expected 0.
  DWORD inherited = 1;
  GetExitCodeThread(thread, &inherited);
  EXPECT_EQ(inherited, 0u);
  // The 222 set in the other thread must not replace this thread's 111.
  EXPECT_EQ(GetLastError(), 111u);
  CloseHandle(thread);
}

TEST_F(Threads, CallsOnAClosedThreadHandleFail) {
  HANDLE thread = startThread([] { return DWORD{0}; });
  WaitForSingleObject(thread, kNoHang);
  CloseHandle(thread);
  DWORD code;
  EXPECT_FALSE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(TerminateThread(thread, 0));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_ERROR_RETURN);
}

}  // namespace
