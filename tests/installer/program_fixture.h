// Ordane run as a program of an emulated device: its own image folder, the shell, the
// registry, and a mouse to press its buttons.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <ce/image.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace installer_test {

class OrdaneProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Copies the built Ordane.exe into this test's image at `cePath` and runs it from there;
  // false when its dialog did not come up. Programs already running stay; the newest
  // one's dialog is on top.
  bool start(const std::u16string& cePath);

  // Clicks the topmost visible button (or caption button) with this text.
  bool click(std::u16string_view text);

  // Presses Install and waits for the message box; its text, or nothing on time-out.
  std::optional<std::u16string> install();
  // Closes the message box with its OK button.
  bool dismissMessageBox();

  // Ends the newest program through its dialog's caption OK button; its exit code.
  std::optional<int> closeDialog();
  // Waits for the newest program to end; its exit code, or nothing on time-out.
  std::optional<int> waitForExit();

  // The newest program's dialog, as found when it came up.
  HWND dialogWindow() const { return running_.empty() ? nullptr : running_.back().dialog; }

  // The trace's message box lines so far.
  std::vector<std::string> messageBoxLines() const;

  // Polls until `done` holds, for at most 10 s of device time.
  static bool waitUntil(const std::function<bool()>& done);

 private:
  struct Running {
    ce::image::Program program;
    HWND dialog;
  };

  std::filesystem::path image_;
  std::vector<Running> running_;
};

}  // namespace installer_test
