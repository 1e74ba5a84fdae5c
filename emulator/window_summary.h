// The visible top-level windows in one line, for failure messages.
#pragma once
#include <string>

namespace ce::cesim {

// "windows on screen: \"Touch Utility\" (Dialog), \"\" (HHTaskBar)" or "no window on screen".
std::string windowSummary();

}  // namespace ce::cesim
