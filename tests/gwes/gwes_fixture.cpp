/*
 * Gives each test a fresh 640 by 480 screen, makes input for it and waits for the effects. Input
 * from mouse() becomes messages on another thread, so a test calls pumpPending() before it looks
 * at what its windows received. pumpUntil() also dispatches while it waits; waitFor() does not,
 * and suits only state that other threads change. Both measure device time.
 */
#include "gwes_fixture.h"

#include <unistd.h>

#include <ce/screen.h>
#include <ce/windows_host.h>

void GwesTest::SetUp() {
  ce::screen::init(640, 480);
}

void GwesTest::TearDown() {
  if (!temp_.empty()) std::filesystem::remove_all(temp_);
}

bool GwesTest::pumpUntil(const std::function<bool()>& done, DWORD deviceMs) {
  const DWORD start = GetTickCount();
  while (!done()) {
    // The unsigned difference stays right when the tick count wraps round.
    if (GetTickCount() - start > deviceMs) return false;
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      Sleep(1);
    }
  }
  return true;
}

void GwesTest::pumpPending() {
  // Without this wait the queue could look empty while input is still on its way to it.
  ce::windows::waitInputProcessed();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool GwesTest::waitFor(const std::function<bool()>& done, DWORD deviceMs) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > deviceMs) return false;
    Sleep(2);
  }
  return true;
}

void GwesTest::registerClass(const char16_t* name, WNDPROC proc, HBRUSH background) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  wc.hbrBackground = background;
  RegisterClassW(&wc);
}

void GwesTest::mouse(DWORD flags, POINT p) {
  int w = ce::screen::width(), h = ce::screen::height();
  // The centre of the pixel, so that dx * W / 65536 gives it back.
  DWORD dx = static_cast<DWORD>((p.x * 65536 + 32768) / w);
  // At 640 pixels across, x = 150 becomes 15411, and 15411 * 640 / 65536 gives 150 again.
  DWORD dy = static_cast<DWORD>((p.y * 65536 + 32768) / h);
  mouse_event(flags | MOUSEEVENTF_ABSOLUTE, dx, dy, 0, 0);
}

void GwesTest::click(POINT p) {
  mouse(MOUSEEVENTF_LEFTDOWN, p);
  // Each state is sent a second time with the move flag at the same point, which adds no message.
  mouse(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE, p);
  mouse(MOUSEEVENTF_LEFTUP, p);
  mouse(MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE, p);
}

std::filesystem::path GwesTest::tempDir() {
  if (temp_.empty()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test runs going on at the same time apart.
    temp_ = std::filesystem::temp_directory_path() /
            ("gwes_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(temp_);
  }
  return temp_;
}

std::u16string windowText(HWND hwnd) {
  WCHAR text[256];
  int n = GetWindowTextW(hwnd, text, 256);
  return std::u16string(text, n);
}
