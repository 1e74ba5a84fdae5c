// Runs parsed scenario lines on the booted device.
#pragma once
#include <string>

#include "lines/session.h"
#include "script/outcome.h"
#include "script/scenario_script.h"

namespace ce::cesim {

// How the trace and a recording name a line: where it came from in a recorded session, else
// "<file>:<line>".
std::string traceName(const ce::scenario::Line& line, const std::string& fileName);
// How messages name it: "<file>:<line>", and where it came from when that differs.
std::string messageName(const ce::scenario::Line& line, const std::string& fileName);

// One line, once the device is at rest: traced as "<traceName>: <text>" (kind "scenario"),
// the session's position set to `position`, then done by its handler.
Outcome runLine(Session& session, const ce::scenario::Line& line, const std::string& traceName,
                const std::string& position);

// The device thread that runs the lines waits for device time `us` on the session's input queue
// for lines, as a typed line would come in; a failure when the device got there later.
Outcome comeInAt(Session& session, int64_t us, int order);

// Every line in order but the desktop window's (its person's). A failing line says
// "<messageName>: <what was wrong>" on standard error. The first failing line of the
// scenario's own ends them, and its status is the run's; a line with a time is a recorded
// person's: it comes in at that time (a run that gets there later fails and ends), and
// after its failure the run goes on, as the console does. `quit` ends the run and sets
// session.quit. Keeps session.scenarioRunning and scenarioStatus; returns the exit status.
int runScenario(Session& session, const ce::scenario::Script& script);

}  // namespace ce::cesim
