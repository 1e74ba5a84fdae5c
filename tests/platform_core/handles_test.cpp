/*
 * Checks what a HANDLE value promises its callers. A closed, made-up or wrong-kind value makes the
 * call fail with ERROR_INVALID_HANDLE, an open one survives a trip through a DWORD, and the live
 * counters rise on create and fall on close. The tests share no handles, but they do share the
 * process-wide counters and the thread's last error.
 */
#include <ce/live_counts.h>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(Handles, ClosedHandleFailsEveryCallWithInvalidHandle) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  ASSERT_TRUE(CloseHandle(event));

  // Resetting the last error before a call keeps a code left by an earlier one from passing the
  // check.
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(event));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(0);
  EXPECT_FALSE(SetEvent(event));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Handles, ForeignValuesAreRefused) {
  // The last value needs 36 bits. A lookup that cut it to 32 would search for 0xEADBEEF0 instead.
  const HANDLE foreign[] = {nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x7),
                            reinterpret_cast<HANDLE>(0x12345678),
                            reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0xDEADBEEF0ull))};
  for (HANDLE h : foreign) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h)) << h;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << h;
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED) << h;
    EXPECT_FALSE(EventModify(h, EVENT_SET)) << h;
  }
}

TEST(Handles, AHandleOfAnotherKindIsRefused) {
  HANDLE thread = GetCurrentThread();
  EXPECT_FALSE(SetEvent(thread));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Kinds", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(key)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The refused CloseHandle must leave the key open, or this close would fail.
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST(Handles, ValuesFitInADwordAndAreNotReused) {
  HANDLE first = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(first));
  HANDLE second = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  auto value = reinterpret_cast<uintptr_t>(second);
  EXPECT_NE(value, 0u);
  EXPECT_EQ(value, static_cast<DWORD>(value));
  EXPECT_NE(second, first);
  HANDLE throughDword = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(static_cast<DWORD>(value)));
  EXPECT_TRUE(SetEvent(throughDword));
  EXPECT_TRUE(CloseHandle(throughDword));
}

TEST(Handles, LiveCountsFollowCreateAndClose) {
  // Other objects may be alive in the process, so the counts are compared with a baseline, not
  // with zero.
  int64_t handles = ce::live::count("handles");
  int64_t events = ce::live::count("events");
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(ce::live::count("handles"), handles + 1);
  EXPECT_EQ(ce::live::count("events"), events + 1);
  CloseHandle(event);
  EXPECT_EQ(ce::live::count("handles"), handles);
  EXPECT_EQ(ce::live::count("events"), events);
}

}  // namespace
