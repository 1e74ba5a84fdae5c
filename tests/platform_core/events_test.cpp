#include <ce/clock.h>
#include <ce/live_counts.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "thread_helpers.h"

namespace {

class Events : public ::testing::Test {
 protected:
  void SetUp() override { ce::clock::setSpeed(100); }
  void TearDown() override { ce::clock::setSpeed(1); }
};

DWORD waitsOn(HANDLE event) {
  return WaitForSingleObject(event, kNoHang);
}

TEST_F(Events, AutoResetReleasesOneWaiterAndResets) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE threads[2] = {startThread([=] { return waitsOn(event); }),
                       startThread([=] { return waitsOn(event); })};
  // It does not matter whether a thread waits yet: an auto-reset event stays set until one wait
  // takes it.
  ASSERT_TRUE(SetEvent(event));

  DWORD first = WaitForMultipleObjects(2, threads, FALSE, kNoHang);
  ASSERT_LT(first, WAIT_OBJECT_0 + 2);
  // With two handles, 1 minus the finished index gives the other one: index 0 picks threads[1],
  // index 1 picks threads[0].
  HANDLE other = threads[1 - (first - WAIT_OBJECT_0)];
  EXPECT_EQ(WaitForSingleObject(other, 200), WAIT_TIMEOUT);
  // The one release used the signal up, so nothing is left for a later wait.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

  ASSERT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(other, kNoHang), WAIT_OBJECT_0);
  DWORD code;
  for (HANDLE t : threads) {
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, WAIT_OBJECT_0);
    CloseHandle(t);
  }
  CloseHandle(event);
}

TEST_F(Events, ManualResetStaysSignalledUntilReset) {
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(EventModify(event, EVENT_RESET));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(EventModify(event, EVENT_SET));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  CloseHandle(event);
}

TEST_F(Events, PulseReleasesTheWaitersAndLeavesTheEventReset) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> released{0};
  HANDLE threads[2];
  for (HANDLE& t : threads) {
    t = startThread([&, event] {
      DWORD r = waitsOn(event);
      if (r == WAIT_OBJECT_0) ++released;
      return r;
    });
  }
  // A pulse only releases threads already waiting, so pulse until both have been.
  for (int i = 0; i < 4000 && released < 2; ++i) {
    ASSERT_TRUE(EventModify(event, EVENT_PULSE));
    Sleep(50);
  }
  EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, kNoHang), WAIT_OBJECT_0);
  EXPECT_EQ(released, 2);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  for (HANDLE t : threads) CloseHandle(t);
  CloseHandle(event);
}

TEST_F(Events, PulseWithoutWaitersLeavesTheEventReset) {
  for (BOOL manual : {TRUE, FALSE}) {
    HANDLE event = CreateEventW(nullptr, manual, FALSE, nullptr);
    // With nobody waiting the pulse is lost, for manual and automatic reset alike.
    ASSERT_TRUE(PulseEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << manual;
    CloseHandle(event);
  }
}

TEST_F(Events, UnknownEventModifyFunctionIsRefused) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (DWORD func : {0u, 4u, 0xFFFFFFFFu}) {
    SetLastError(0);
    EXPECT_FALSE(EventModify(event, func)) << func;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << func;
  }
  // The refused calls must not have set the event on their way out.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST_F(Events, WaitTimesOutOnTheDeviceClock) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  DWORD before = GetTickCount();
  EXPECT_EQ(WaitForSingleObject(event, 500), WAIT_TIMEOUT);
  // Unsigned subtraction gives the right elapsed time even if the tick count wraps between the two
  // readings.
  EXPECT_GE(GetTickCount() - before, 500u);
  CloseHandle(event);
}

TEST_F(Events, WaitForMultipleGivesTheIndexOfTheSignalledObject) {
  HANDLE events[3];
  for (HANDLE& e : events) e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetEvent(events[2]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
  // The wait before this one reset the auto-reset event it reported, so a second look finds
  // nothing.
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
  for (HANDLE e : events) CloseHandle(e);
}

TEST_F(Events, WaitForAllTakesNothingUntilAllAreSignalled) {
  HANDLE events[2];
  for (HANDLE& e : events) e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetEvent(events[0]);
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 100), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_OBJECT_0);  // still set, then taken
  // The check above took the signal, so the event is set again before the second wait for all.
  SetEvent(events[0]);
  HANDLE setter = startThread([&] { return static_cast<DWORD>(SetEvent(events[1])); });
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, kNoHang), WAIT_OBJECT_0);
  // The successful wait for all took both signals, so even a wait for any finds none.
  EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT);
  WaitForSingleObject(setter, kNoHang);
  CloseHandle(setter);
  for (HANDLE e : events) CloseHandle(e);
}

TEST_F(Events, BadWaitArgumentsFail) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
  // The array is filled with a valid handle, so that the count is what gets refused: first 0, then
  // one more than the limit.
  for (HANDLE& h : many) h = event;
  EXPECT_EQ(WaitForMultipleObjects(0, many, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // One bad handle fails the whole wait, with an error that differs from that of a bad count.
  HANDLE mixed[2] = {event, reinterpret_cast<HANDLE>(0x999)};
  EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(event);
}

// The waiter's event lives on, counted, until the wait that holds it returns.
TEST_F(Events, AHandleClosedDuringAWaitKeepsItsEventUntilTheWaitReturns) {
  const int64_t before = ce::live::count("events");
  HANDLE events[2] = {CreateEventW(nullptr, FALSE, FALSE, nullptr),
                      CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  HANDLE waiter = startThread([&] { return WaitForMultipleObjects(2, events, FALSE, kNoHang); });
  Sleep(10);  // the waiter is in its wait
  ASSERT_TRUE(CloseHandle(events[0]));
  EXPECT_EQ(ce::live::count("events"), before + 2);
  EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_FAILED);

  ASSERT_TRUE(SetEvent(events[1]));
  ASSERT_EQ(WaitForSingleObject(waiter, kNoHang), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(waiter, &code));
  EXPECT_EQ(code, WAIT_OBJECT_0 + 1);
  EXPECT_EQ(ce::live::count("events"), before + 1);
  CloseHandle(waiter);
  CloseHandle(events[1]);
}

TEST_F(Events, NamedEventsAreShared) {
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, u"Shared");
  HANDLE b = CreateEventW(nullptr, TRUE, FALSE, u"Shared");
  // The second create succeeds too, so the last error is what tells that the event was already
  // there. It has to be read before another platform call can change it.
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_NE(a, b);
  SetEvent(a);
  // A signal set through one handle is seen through the other: two handles, one event.
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  CloseHandle(a);
  CloseHandle(b);
}

}  // namespace
