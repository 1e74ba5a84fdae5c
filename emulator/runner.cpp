#include "runner.h"

#include <cstdio>

#include <ce/scheduler.h>
#include <ce/trace.h>

#include "line_handlers.h"

namespace ce::cesim {

int runScenario(Session& session, const ce::scenario::Script& script) {
  for (const ce::scenario::Line& line : script.lines) {
    // Each line meets the device at rest: the first one the booted device, every other one
    // what the line before it started and set going at this device time.
    ce::sched::settle();
    std::string where = script.fileName + ":" + std::to_string(line.number) + ": ";
    ce::trace::emit("scenario", where + line.text);
    Outcome outcome =
        std::visit([&](const auto& command) { return perform(session, command); }, line.command);
    if (outcome) {
      std::fprintf(stderr, "%s%s\n", where.c_str(), outcome->message.c_str());
      return outcome->exitCode;
    }
  }
  return kExitOk;
}

}  // namespace ce::cesim
