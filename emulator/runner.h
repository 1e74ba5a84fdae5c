// Runs a parsed scenario line by line on the booted device.
#pragma once
#include "scenario_script.h"
#include "session.h"

namespace ce::cesim {

// Every line gets a trace line of kind "scenario"; the first failing line ends the run with
// "<file>:<line>: <what was wrong>" on standard error. Returns the exit status.
int runScenario(Session& session, const ce::scenario::Script& script);

}  // namespace ce::cesim
