// --window: the device's screen in an SDL desktop window. The mouse is the pen on the
// plugged controller's panel (or, with none plugged, the window system's mouse) and the
// keyboard is the device's keyboard; F12 writes a screenshot, Ctrl+Q quits, and the title
// shows the plugged controller and the device time.
#pragma once
#include <functional>
#include <string>

#include "session.h"

namespace ce::cesim {

struct WindowWork {
  std::function<int()> run;  // on a thread of its own: the scenario, then the console
  bool endsTheWindow;        // the work's end closes the window (a console's quit)
  // While true, closing the window cuts the scenario off.
  std::function<bool()> scenarioRunning;
};

// Runs on the main thread until the window is closed, or until the work ends when it ends
// the window. Returns the work's status; kExitWindowClosed when the window was closed while
// the scenario still ran (saying so, with the line). False in `opened` when SDL could not
// open the window (error set).
int runDesktopWindow(Session& session, const WindowWork& work, std::string& error, bool& opened);

}  // namespace ce::cesim
