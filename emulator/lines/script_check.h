// The checks of a parsed scenario as a whole, before the run: pixels inside the screen,
// faults and panel profiles the device model knows, a recorded window opened before its
// inputs.
#pragma once
#include <string>

#include "script/scenario_script.h"

namespace ce::cesim {

// "<file>:<line>: <command>: expected ..., found ..." for the first bad line, else empty.
std::string checkScript(const ce::scenario::Script& script, int width, int height);

}  // namespace ce::cesim
