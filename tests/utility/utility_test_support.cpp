#include "utility_test_support.h"

#include <cstdlib>
#include <sstream>

#include "ce/screen.h"
#include "ce/windows_host.h"
#include "calibration_state.h"
#include "command_client.h"
#include "fake_utp_setup.h"
#include "free_draw.h"
#include "main_dialog.h"
#include "program.h"
#include "taskbar.h"

// Splits at whitespace and reads each word in base 16, so "01 0A" gives 1 and 10. An empty string
// gives no bytes; a word that is not a number makes std::stoul throw.
std::vector<BYTE> Bytes(const std::string& hex) {
  std::vector<BYTE> out;
  std::istringstream words(hex);
  std::string word;
  while (words >> word) out.push_back(static_cast<BYTE>(std::stoul(word, nullptr, 16)));
  return out;
}

uint32_t Pixel(int x, int y) {
  return ce::screen::pixel(x, y);
}

void UtilityTest::SetUp() {
  ce::screen::init(640, 480);
  for (const ce::windows::Info& w : ce::windows::list()) windowsBefore_.insert(w.hwnd);
}

void UtilityTest::TearDown() {
  LeaveWindowSystemAsFound();
  // UTP1: goes too: a test without the driver must not find the last test's.
  DeactivateFakeUtp();
  ResetProgramState();
}

void UtilityTest::LeaveWindowSystemAsFound() {
  // Top-level windows made since SetUp; DestroyWindow refuses those of other threads.
  for (const ce::windows::Info& w : ce::windows::list()) {
    // Child windows are passed over because destroying the parent destroys them too.
    if (w.parent == nullptr && !windowsBefore_.count(w.hwnd)) DestroyWindow(w.hwnd);
  }
  // The utility's classes, and the tests' own under the same names.
  HINSTANCE norvik = NorvikInstance();
  // This has to follow the loop above: a class cannot be unregistered while a window of it exists.
  for (LPCWSTR name : {u"Calibration", u"FreeDraw"}) UnregisterClassW(name, norvik);
  // Whatever is still queued for this thread, the quit message included.
  MSG msg;
  // Messages are dropped without dispatching. A quit message left here would end the next test's
  // message loop.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

void UtilityTest::ResetProgramState() {
  RightClickMode = 0;
  ProgramInstance = nullptr;
  TaskbarState = {};
  CalibrationState = {};
  FreeDrawState = {};
}

void ShellTest::SetUp() {
  // The base class goes first, so the list of earlier windows is taken before this shell starts.
  UtilityTest::SetUp();
  ce::windows::startShell(true);
  taskbar = FindWindowW(u"HHTaskBar", nullptr);
  ASSERT_NE(taskbar, nullptr);
  ASSERT_TRUE(GetWindowRect(taskbar, &original));
  ProgramInstance = NorvikInstance();
}

void ShellTest::TearDown() {
  UtilityTest::TearDown();
  ce::windows::stopShell();
}

RECT ShellTest::TaskbarRect() {
  RECT r = {};
  GetWindowRect(taskbar, &r);
  return r;
}

FakeUtpController& UtilityTest::PlugFakeController() {
  fake_ = ActivateFakeUtp();
  EXPECT_NE(fake_, nullptr);
  // EXPECT_NE merely records the failure, and a function that returns a reference has nothing to
  // return without a controller.
  if (fake_ == nullptr) std::abort();
  *fake_ = FakeUtpController{};
  return *fake_;
}

HINSTANCE UtilityTest::NorvikInstance() {
  HINSTANCE module = LoadNorvikModule();
  EXPECT_NE(module, nullptr);
  return module;
}

bool UtilityTest::DispatchPosted(HWND window, UINT message) {
  MSG msg;
  if (!PeekMessageW(&msg, window, message, message, PM_REMOVE)) return false;
  DispatchMessageW(&msg);
  return true;
}

MessageBoxWatcher::MessageBoxWatcher(std::u16string forbiddenWindow)
    : forbidden_(std::move(forbiddenWindow)), thread_([this] {
        for (int i = 0; i < 500; ++i) {
          if (ce::windows::exists(forbidden_)) sawForbidden_ = true;
          std::optional<std::u16string> shown = ce::windows::messageBoxText();
          std::optional<POINT> ok = ce::windows::buttonCenter(u"OK");
          // Both are needed: the text to note and the button's position to click.
          if (shown && ok) {
            text_ = *shown;
            int w = ce::screen::width();
            int h = ce::screen::height();
            // Absolute mouse coordinates divide the screen into 65536 steps. The formula aims at
            // the pixel's centre, so that rounding cannot land on a neighbour: x = 320 of 640
            // gives 641 * 65536 / 1280 = 32819, which maps back to pixel 320.
            DWORD x = static_cast<DWORD>(((2 * ok->x + 1) * 65536) / (2 * w));
            DWORD y = static_cast<DWORD>(((2 * ok->y + 1) * 65536) / (2 * h));
            mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN, x, y, 0, 0);
            mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTUP, x, y, 0, 0);
            return;
          }
          Sleep(10);
        }
      }) {}

MessageBoxWatcher::~MessageBoxWatcher() = default;

std::u16string MessageBoxWatcher::text() {
  // The thread writes text_ and sawForbidden_ without a lock, so both are settled after this join.
  // Call text() before sawForbiddenWindow().
  thread_.join();
  return text_;
}
