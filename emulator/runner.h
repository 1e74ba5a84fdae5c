// Runs parsed scenario lines on the booted device.
#pragma once
#include <string>

#include "lines/outcome.h"
#include "script/scenario_script.h"
#include "session.h"

namespace ce::cesim {

// One line, once the device is at rest: traced as "<file>:<line>: <text>" (kind
// "scenario"), the session's position set to it, then done by its handler.
Outcome runLine(Session& session, const ce::scenario::Line& line, const std::string& fileName);

// Every line in order; the first failing line ends the run with "<file>:<line>: <what was
// wrong>" on standard error. Returns the exit status.
int runScenario(Session& session, const ce::scenario::Script& script);

}  // namespace ce::cesim
