// --window: the device's screen in an SDL desktop window. The mouse is the pen on the
// plugged controller's panel (or, with none plugged, the window system's mouse) and the
// keyboard is the device's keyboard.
#pragma once
#include <functional>
#include <string>

#include "controller.h"

namespace ce::cesim {

// Runs on the main thread until the window is closed (or SIGINT/SIGTERM), with `scenario`
// on a thread of its own. Returns the scenario's exit status when it ended, else 0.
// False in `opened` when SDL could not open the window (error set).
int runDesktopWindow(Controller& controller, const std::function<int()>& scenario,
                     std::string& error, bool& opened);

}  // namespace ce::cesim
