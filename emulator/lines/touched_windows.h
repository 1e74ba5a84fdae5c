// The windows an `accuracy` grid pressed: a touch that lands on a program's window may work
// it (press its buttons, draw, close it), so a person is told which, and how many touches.
#pragma once
#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <ce/windows_host.h>

namespace ce::cesim {

class TouchedWindows {
 public:
  TouchedWindows();  // watches the pointer until destroyed
  ~TouchedWindows();
  TouchedWindows(const TouchedWindows&) = delete;
  TouchedWindows& operator=(const TouchedWindows&) = delete;

  // The next press is this touch's; the window it reached is kept at endTouch.
  void startTouch();
  void endTouch();

  // "23 of the 81 touches landed on windows ...", then one line per window ("3 on
  // \"Norvik\" (#32770), 1 of them on its button \"Free Draw\""); empty when none did.
  // The desktop and the bare taskbar are not counted: a touch there works nothing.
  std::vector<std::string> summary(int touches) const;

 private:
  void take(DWORD flags, int x, int y);

  mutable std::mutex mutex_;
  bool armed_ = false;
  std::optional<ce::windows::Press> press_;  // of the touch going on
  std::vector<ce::windows::Press> pressed_;  // of the touches that reached a window
  std::function<void()> removeObserver_;
};

}  // namespace ce::cesim
