// The checks of a parsed scenario that need the device's settings: pixels inside the screen,
// faults and panel profiles the device model knows.
#pragma once
#include <string>

#include "script/scenario_script.h"

namespace ce::cesim {

// "<file>:<line>: <command>: expected ..., found ..." for the first bad line, else empty.
std::string checkScript(const ce::scenario::Script& script, int width, int height);

}  // namespace ce::cesim
