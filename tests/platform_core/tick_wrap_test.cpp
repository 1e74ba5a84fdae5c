// The tick count is a DWORD of ms and wraps after 49.7 days as on a device; every wait of the
// platform runs on device time that does not wrap, so a wait that spans the wrap lasts as
// long as one that does not. The virtual clock gets there at once.
#include <ce/clock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include "thread_helpers.h"
#include "virtual_clock.h"

namespace {

const bool kOnTheVirtualClock = UseTheVirtualClock();

class TickWrap : public ::testing::Test {
 protected:
  // Sleeps until the tick count is `msBefore` short of its next wrap.
  void SetUp() override {
    ASSERT_TRUE(kOnTheVirtualClock);
    Sleep(0u - GetTickCount() - kBeforeMs);
    ASSERT_EQ(GetTickCount(), 0u - kBeforeMs);
  }
  static constexpr DWORD kBeforeMs = 30;
};

TEST_F(TickWrap, TheTickCountWrapsAndItsDifferencesDoNot) {
  const DWORD before = GetTickCount();
  const int64_t uptimeBefore = ce::clock::uptimeMs();
  Sleep(2 * kBeforeMs);
  EXPECT_EQ(GetTickCount(), kBeforeMs);
  EXPECT_EQ(GetTickCount() - before, 2 * kBeforeMs);
  EXPECT_EQ(ce::clock::uptimeMs() - uptimeBefore, 2 * kBeforeMs);
}

TEST_F(TickWrap, AWaitThatTimesOutLastsItsTime) {
  HANDLE never = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const int64_t start = ce::clock::uptimeMs();
  EXPECT_EQ(WaitForSingleObject(never, 100), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(ce::clock::uptimeMs() - start, 100);
  HANDLE both[] = {never, never};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 100), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(ce::clock::uptimeMs() - start, 200);
  CloseHandle(never);
}

TEST_F(TickWrap, AnEventSetAfterTheWrapEndsAWaitBegunBeforeIt) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE setter = startThread([=] {
    Sleep(2 * kBeforeMs);
    SetEvent(event);
    return DWORD{0};
  });
  EXPECT_EQ(WaitForSingleObject(event, kNoHang), WAIT_OBJECT_0);
  EXPECT_EQ(GetTickCount(), kBeforeMs);
  EXPECT_EQ(WaitForSingleObject(setter, kNoHang), WAIT_OBJECT_0);
  CloseHandle(setter);
  CloseHandle(event);
}

// A utility's 20 ms timer ticks on through the wrap, and GetMessage sleeps between ticks.
TEST_F(TickWrap, ATimerTicksAcrossTheWrap) {
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
  ASSERT_NE(timer, 0u);
  const int64_t start = ce::clock::uptimeMs();
  MSG msg;
  for (int tick = 1; tick <= 5; ++tick) {
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(ce::clock::uptimeMs() - start, 20 * tick);
  }
  EXPECT_TRUE(KillTimer(nullptr, timer));
}

}  // namespace
