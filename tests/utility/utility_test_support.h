// What the utility's tests share: the platform booted with a 640 x 480 screen, a fake
// controller behind "UTP1:" and the utility's own resources.
#pragma once
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "device_thread.h"
#include "fake_utp_driver.h"

// "01 0A 01" as bytes.
std::vector<BYTE> Bytes(const std::string& hex);

class UtilityTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Activates the fake stream driver as UTP1: and opens DeviceHandle on it.
  FakeUtpController& PlugFakeController();
  // The Norvik module, for its dialog and accelerator resources.
  HINSTANCE NorvikInstance();

  // Removes and dispatches one posted message of this kind; false when none is queued.
  bool DispatchPosted(HWND window, UINT message);

  FakeUtpController* fake_ = nullptr;

 private:
  // Gives back what the test made, so that the next test in this process finds the window
  // system and the utility's program-wide state as a fresh program start would.
  void LeaveWindowSystemAsFound();
  void ResetProgramState();

  std::set<HWND> windowsBefore_;
};

// With the shell's taskbar up; `original` is where it stood before the test.
class ShellTest : public UtilityTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  RECT TaskbarRect();
  bool TaskbarInPlace() { return SameRect(TaskbarRect(), original); }
  static bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }

  HWND taskbar = nullptr;
  RECT original = {};
};

// Waits on a thread of its own for a message box, notes its text and whether a window
// with `forbiddenWindow` existed meanwhile, then clicks its OK button. Bounded: gives up
// after 5 s of device time.
class MessageBoxWatcher {
 public:
  explicit MessageBoxWatcher(std::u16string forbiddenWindow);
  ~MessageBoxWatcher();
  // Joins the thread; the text seen (empty when no box came).
  std::u16string text();
  bool sawForbiddenWindow() const { return sawForbidden_; }

 private:
  std::u16string forbidden_;
  std::u16string text_;
  bool sawForbidden_ = false;
  DeviceThread thread_;  // last: it uses the others
};

// 0x00RRGGBB of a screen pixel.
uint32_t Pixel(int x, int y);
