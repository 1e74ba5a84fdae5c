// Message queues: posting, peeking, quitting, sending within and across threads, timers
// on the device clock and paint messages.
#include <atomic>
#include <functional>

#include <ce/scheduler.h>
#include <ce/clock.h>
#include <ce/live_counts.h>

#include "device_thread.h"
#include "gwes_fixture.h"

namespace {

std::atomic<int> gTimerTicks;
HWND gPartner;

LRESULT CALLBACK EchoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_USER:
      return static_cast<LRESULT>(wParam * 2);
    case WM_USER + 1:
      // Answer by asking the sender's window: the sender must still take sends.
      return SendMessageW(gPartner, WM_USER, wParam, 0) + 1;
    case WM_TIMER:
      ++gTimerTicks;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND make(DWORD style = WS_POPUP) {
  return CreateWindowExW(0, u"GwesEcho", u"Echo", style, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                         nullptr);
}

class MessageTest : public GwesTest {
 protected:
  void SetUp() override {
    GwesTest::SetUp();
    registerClass(u"GwesEcho", EchoProc);
    gTimerTicks = 0;
  }
};

// A window on a thread of its own, with a message loop until WM_QUIT.
class OtherThread {
 public:
  OtherThread()
      : thread_([this] {
          hwnd_ = make();
          ready_ = true;
          MSG msg;
          while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
          DestroyWindow(hwnd_);
        }) {
    while (!ready_) Sleep(1);
  }
  ~OtherThread() { PostMessageW(hwnd_, WM_QUIT, 0, 0); }
  HWND hwnd() const { return hwnd_; }

 private:
  std::atomic<bool> ready_{false};
  HWND hwnd_ = nullptr;
  DeviceThread thread_;  // last: it uses the others
};

TEST_F(MessageTest, PostedMessagesComeBackInOrder) {
  HWND w = make();
  PostMessageW(w, WM_USER + 5, 1, 2);
  PostMessageW(w, WM_USER + 6, 3, 4);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
  EXPECT_EQ(msg.hwnd, w);
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(msg.lParam, 4);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(w);
}

TEST_F(MessageTest, GetMessageForAWindowThatIsGoneFails) {
  HWND w = make();
  DestroyWindow(w);
  MSG msg;
  EXPECT_EQ(GetMessageW(&msg, w, 0, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MessageTest, QuitEndsGetMessageWithItsCode) {
  PostQuitMessage(42);
  MSG msg;
  EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 42u);
}

TEST_F(MessageTest, SendWithinAThreadCallsTheProcedure) {
  HWND w = make();
  EXPECT_EQ(SendMessageW(w, WM_USER, 21, 0), 42);
  DestroyWindow(w);
}

TEST_F(MessageTest, SendAcrossThreadsRunsOnTheOwnerAndAnswersSendsMeanwhile) {
  gPartner = make();
  OtherThread other;
  EXPECT_EQ(SendMessageW(other.hwnd(), WM_USER, 5, 0), 10);
  // The other thread sends back to this one while this one waits for it.
  EXPECT_EQ(SendMessageW(other.hwnd(), WM_USER + 1, 5, 0), 11);
  DestroyWindow(gPartner);
}

TEST_F(MessageTest, DestroyFromAnotherThreadIsRefused) {
  OtherThread other;
  EXPECT_FALSE(DestroyWindow(other.hwnd()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsWindow(other.hwnd()));
}

TEST_F(MessageTest, TimersTickOnTheDeviceClockWithoutPilingUp) {
  HWND w = make();
  int timers = static_cast<int>(ce::live::count("timers"));
  ASSERT_EQ(SetTimer(w, 576, 20, nullptr), 576u);
  EXPECT_EQ(ce::live::count("timers"), timers + 1);
  uint32_t start = ce::clock::nowMs();
  ASSERT_TRUE(pumpUntil([] { return gTimerTicks >= 10; }));
  EXPECT_GE(ce::clock::nowMs() - start, 200u - 20u);

  // A thread that does not read its queue for a while finds one WM_TIMER, not a pile.
  ce::sched::sleep(200);
  int queued = 0;
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) ++queued;
  EXPECT_EQ(queued, 1);
  EXPECT_TRUE(KillTimer(w, 576));
  EXPECT_FALSE(KillTimer(w, 576));
  EXPECT_EQ(ce::live::count("timers"), timers);
  DestroyWindow(w);
}

TEST_F(MessageTest, PaintComesWhenTheQueueIsOtherwiseEmpty) {
  HWND w = make(WS_POPUP | WS_VISIBLE);
  PostMessageW(w, WM_USER + 9, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
  DispatchMessageW(&msg);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "painting validated the window";
  InvalidateRect(w, nullptr, TRUE);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
  DestroyWindow(w);
}

// A filter that leaves a due timer out must not make the wait end at that timer: GetMessage
// sleeps until the message it can take comes (another thread posts it 50 ms later).
struct FilteredWait {
  const char* name;
  bool onlyTheOtherWindow;  // else only WM_USER, from any window
};

class FilteredWaitTest : public MessageTest, public ::testing::WithParamInterface<FilteredWait> {};

TEST_P(FilteredWaitTest, ATimerOutsideTheFilterDoesNotEndTheWait) {
  HWND ticking = make();
  HWND waitedFor = make();
  ASSERT_EQ(SetTimer(ticking, 7, 10, nullptr), 7u);
  const uint32_t start = ce::clock::nowMs();
  DeviceThread poster([&] {
    Sleep(50);
    PostMessageW(waitedFor, WM_USER, 0, 0);
  });
  MSG msg;
  if (GetParam().onlyTheOtherWindow)
    ASSERT_TRUE(GetMessageW(&msg, waitedFor, 0, 0));
  else
    ASSERT_TRUE(GetMessageW(&msg, nullptr, WM_USER, WM_USER));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(msg.hwnd, waitedFor);
  EXPECT_GE(ce::clock::nowMs() - start, 50u);
  KillTimer(ticking, 7);
  DestroyWindow(waitedFor);
  DestroyWindow(ticking);
}

INSTANTIATE_TEST_SUITE_P(Filters, FilteredWaitTest,
                         ::testing::Values(FilteredWait{"OneWindow", true},
                                           FilteredWait{"MessageRange", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A thread terminated while it waits in GetMessageW, or in SendMessageW for a window whose
// thread never answers, ends there: nothing more runs on it, and its windows go.
struct BlockedCall {
  const char* name;
  bool sends;
};

class TerminatedWhileBlockedTest : public MessageTest,
                                   public ::testing::WithParamInterface<BlockedCall> {};

TEST_P(TerminatedWhileBlockedTest, TheThreadEndsAndItsWindowsGo) {
  HWND unanswered = make();  // this thread does not read its queue meanwhile
  std::atomic<HWND> theirs{nullptr};
  std::atomic<bool> wentOn{false};
  std::function<void()> body = [&] {
    theirs = make();
    if (GetParam().sends) {
      SendMessageW(unanswered, WM_USER, 1, 0);
    } else {
      MSG msg;
      GetMessageW(&msg, nullptr, 0, 0);
    }
    wentOn = true;
  };
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        (*static_cast<std::function<void()>*>(p))();
        return 0;
      },
      &body, 0, nullptr);
  ASSERT_TRUE(waitFor([&] { return theirs.load() != nullptr; }));
  Sleep(10);  // it is blocked now
  ASSERT_TRUE(TerminateThread(thread, 0));
  EXPECT_TRUE(waitFor([&] { return !IsWindow(theirs); }));
  EXPECT_FALSE(wentOn);
  CloseHandle(thread);
  DestroyWindow(unanswered);
  pumpPending();
}

INSTANTIATE_TEST_SUITE_P(Calls, TerminatedWhileBlockedTest,
                         ::testing::Values(BlockedCall{"GetMessage", false},
                                           BlockedCall{"SendMessage", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
