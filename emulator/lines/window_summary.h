// The visible top-level windows and buttons in one line, for failure messages.
#pragma once
#include <string>

namespace ce::cesim {

// "windows on screen: \"Touch Utility\" (Dialog), \"\" (HHTaskBar)" or "no window on screen".
std::string windowSummary();

// The buttons a click could reach, and the windows: "the buttons \"Install\", \"OK\" (and the
// windows on screen: ...)", "no visible button (and no window on screen)".
std::string buttonSummary();

}  // namespace ce::cesim
