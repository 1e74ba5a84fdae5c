// --window: the device's screen in an SDL desktop window, on a host thread of its own that
// never runs device code: it shows the screen as it is, puts the plugged controller and the
// device time in the title, and hands the person's inputs to the window's person
// (window_person.h), which does them on the device. A window smaller than the screen shows
// it smoothed, so that text stays readable; a larger one by the largest whole factor that
// fits, margins around it.
#pragma once
#include <atomic>
#include <string>
#include <thread>

#include "interactive/window_person.h"
#include "lines/session.h"

namespace ce::cesim {

class DesktopWindow {
 public:
  DesktopWindow(Session& session, WindowPerson& person) : session_(session), person_(person) {}
  ~DesktopWindow() { close(); }
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Opens the window; false with a message when there is no desktop to open it on.
  bool open(std::string& error);
  // Any thread: the window is gone when this returns.
  void close();

 private:
  void run(struct SdlWindow& window);

  Session& session_;
  WindowPerson& person_;
  std::thread thread_;
  std::atomic<bool> closing_ = false;
};

}  // namespace ce::cesim
