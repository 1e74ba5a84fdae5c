// Shared set-up of the window system tests: a fresh screen, and message pumping on the
// test's own thread with a bound on device time.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <windows.h>

class GwesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Dispatch this thread's messages until `done` holds or `deviceMs` pass; true when done.
  static bool pumpUntil(const std::function<bool()>& done, DWORD deviceMs = 5000);
  // Dispatch what is queued now.
  static void pumpPending();
  // Wait (without pumping) until `done` holds; for state other threads change.
  static bool waitFor(const std::function<bool()>& done, DWORD deviceMs = 5000);

  // A window class of the test with this procedure (registered once per name).
  static void registerClass(const char16_t* name, WNDPROC proc, HBRUSH background = nullptr);
  // A left click through mouse_event at a screen pixel.
  static void click(POINT screen);
  static void mouse(DWORD flags, POINT screen);

  std::filesystem::path tempDir();

 private:
  std::filesystem::path temp_;
};

std::u16string windowText(HWND hwnd);
