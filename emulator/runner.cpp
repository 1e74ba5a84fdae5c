#include "runner.h"

#include <cstdio>

#include <ce/scheduler.h>
#include <ce/trace.h>

#include "lines/line_handlers.h"
#include "person/session_recorder.h"

namespace ce::cesim {

Outcome runLine(Session& session, const ce::scenario::Line& line, const std::string& fileName) {
  // Each line meets the device at rest: the first one the booted device, every other one
  // what the line before it started and set going at this device time.
  ce::sched::settle();
  const std::string where = fileName + ":" + std::to_string(line.number);
  session.position.set(where);
  ce::trace::emit("scenario", where + ": " + line.text);
  Outcome outcome =
      std::visit([&](const auto& command) { return perform(session, command); }, line.command);
  return outcome;
}

int runScenario(Session& session, const ce::scenario::Script& script) {
  for (const ce::scenario::Line& line : script.lines) {
    if (session.recorder) session.recorder->typed(line.text);
    Outcome outcome = runLine(session, line, script.fileName);
    if (session.recorder) session.recorder->finished();
    if (outcome) {
      std::fprintf(stderr, "%s:%d: %s\n", script.fileName.c_str(), line.number,
                   outcome->message.c_str());
      return outcome->exitCode;
    }
  }
  return kExitOk;
}

}  // namespace ce::cesim
