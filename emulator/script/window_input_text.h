// A desktop window's input as a recorded session writes it after "window: ", the form the
// scenario parser reads back.
#pragma once
#include <string>

#include "script/scenario_script.h"

namespace ce::scenario {

// "press 10 20", "key-down Esc", "shot screen-001.png", "quit".
std::string windowInputText(const WindowInput& input);

}  // namespace ce::scenario
