/*
 * Checks that a critical section is recursive for its owner and exclusive between threads, and
 * what the interlocked calls return and store. The section tests start threads that use the test's
 * locals by reference, so each test waits for its threads before it deletes the section and leaves
 * its scope.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "thread_helpers.h"

namespace {

TEST(CriticalSections, TheOwnerMayEnterAgain) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);
  LeaveCriticalSection(&section);
  // Still owned once: another thread must not get in until the last leave.
  HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE other = startThread([&, entered] {
    EnterCriticalSection(&section);
    SetEvent(entered);
    LeaveCriticalSection(&section);
    return DWORD{0};
  });
  // The time-out is the proof: the other thread is still blocked, as one of the two enters has no
  // matching leave yet.
  EXPECT_EQ(WaitForSingleObject(entered, 100), WAIT_TIMEOUT);
  LeaveCriticalSection(&section);
  EXPECT_EQ(WaitForSingleObject(entered, kNoHang), WAIT_OBJECT_0);
  WaitForSingleObject(other, kNoHang);
  CloseHandle(other);
  CloseHandle(entered);
  DeleteCriticalSection(&section);
}

TEST(CriticalSections, GuardAPlainCounterAcrossThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  long counter = 0;
  HANDLE threads[4];
  for (HANDLE& t : threads) {
    t = startThread([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&section);
        ++counter;
        LeaveCriticalSection(&section);
      }
      return DWORD{0};
    });
  }
  EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, kNoHang), WAIT_OBJECT_0);
  // 4 threads * 20000 increments; an update lost between threads would make the sum smaller.
  EXPECT_EQ(counter, 80000);
  for (HANDLE t : threads) CloseHandle(t);
  DeleteCriticalSection(&section);
}

TEST(Interlocked, OperationsReturnWhatThePlatformDocuments) {
  LONG volatile value = 5;
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchange(&value, 9), 5);
  EXPECT_EQ(value, 9);
  // The comparand comes last: 9 is not 8, so nothing is stored and the old value comes back.
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 8), 9);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 9), 9);
  EXPECT_EQ(value, 1);
}

}  // namespace
