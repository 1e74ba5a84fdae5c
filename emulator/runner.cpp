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
  int64_t lineBeforeBegan = ce::sched::nowUs();
  for (const ce::scenario::Line& line : script.lines) {
    if (session.recorder) session.recorder->typed(line.text);
    const int64_t began = ce::sched::nowUs();
    Outcome outcome = runLine(session, line, script.fileName);
    if (session.recorder) session.recorder->finished();
    // A failure that a long seeded stall met, in this line or in the one before that set up
    // what it looks at, may be the stall's, not the device's.
    if (outcome) {
      if (std::string stalls = ce::sched::stallsSince(lineBeforeBegan); !stalls.empty())
        outcome->message += " (seeded stalls during this line and the one before: " + stalls + ")";
    }
    lineBeforeBegan = began;
    if (outcome) {
      std::fprintf(stderr, "%s:%d: %s\n", script.fileName.c_str(), line.number,
                   outcome->message.c_str());
      return outcome->exitCode;
    }
  }
  return kExitOk;
}

}  // namespace ce::cesim
