#include "lines/runner.h"

#include <cstdio>

#include <ce/scheduler.h>
#include <ce/trace.h>

#include "lines/console_notes.h"
#include "lines/line_handlers.h"
#include "person/session_recorder.h"

namespace ce::cesim {

std::string traceName(const ce::scenario::Line& line, const std::string& fileName) {
  if (!line.origin.empty()) return line.origin;
  return fileName + ":" + std::to_string(line.number);
}

std::string messageName(const ce::scenario::Line& line, const std::string& fileName) {
  const std::string here = fileName + ":" + std::to_string(line.number);
  return line.origin.empty() ? here : here + " (" + line.origin + ")";
}

Outcome runLine(Session& session, const ce::scenario::Line& line, const std::string& traceName,
                const std::string& position) {
  // Each line meets the device at rest: the first one the booted device, every other one
  // what the line before it started and set going at this device time.
  ce::sched::settle();
  session.position.set(position);
  ce::trace::emit("scenario", traceName + ": " + line.text);
  return std::visit(
      [&](const auto& command) -> Outcome {
        using T = std::decay_t<decltype(command)>;
        // The runner's own, and the window's person's.
        if constexpr (std::is_same_v<T, sc::Quit> || std::is_same_v<T, sc::WindowInput>) {
          return std::nullopt;
        } else {
          return perform(session, command);
        }
      },
      line.command);
}

Outcome comeInAt(Session& session, int64_t us, int order) {
  session.lineQueue.postAt(us, static_cast<uint64_t>(order), 0);
  const ce::sched::PostedInput entry = session.lineQueue.wait();
  if (entry.us == us) return std::nullopt;
  return failed("expected the device free for this line at " + deviceSeconds(us) +
                " s, found it busy until " + deviceSeconds(entry.us) +
                " s: the run no longer follows the session it was recorded from");
}

int runScenario(Session& session, const ce::scenario::Script& script) {
  // The scenario's own lines run until one fails; the lines that came in at a time are a
  // recorded person's, who went on after a failure as the console does.
  size_t untimedLeft = 0;
  for (const ce::scenario::Line& line : script.lines)
    untimedLeft += !line.atUs && !std::holds_alternative<sc::WindowInput>(line.command);
  int status = kExitOk;
  auto scenarioDone = [&](int lineStatus) {
    if (status == kExitOk) status = lineStatus;
    session.scenarioStatus = status;
    session.scenarioRunning = false;
  };
  if (untimedLeft == 0) scenarioDone(kExitOk);
  for (const ce::scenario::Line& line : script.lines) {
    if (std::holds_alternative<sc::WindowInput>(line.command)) continue;
    const bool timed = line.atUs.has_value();
    if (!timed && !session.scenarioRunning) continue;  // after the scenario's failure
    const std::string where = traceName(line, script.fileName);
    const std::string position = messageName(line, script.fileName);
    if (timed) {
      if (Outcome late = comeInAt(session, *line.atUs, line.number)) {
        std::fprintf(stderr, "%s: %s\n", position.c_str(), late->message.c_str());
        return late->exitCode;
      }
    }
    if (session.recorder) session.recorder->line(line.atUs, where, line.text);
    Outcome outcome = runLine(session, line, where, position);
    // A recorded console line says what it did, as it did in the session.
    if (!outcome && line.origin.starts_with("console:")) sayWhatItDid(session, line, where);
    // A failure in a run with long seeded stalls may be theirs, not the device's: a stall
    // long before the line may have set up what it finds (a time-out that came late).
    if (outcome) {
      if (std::string stalls = ce::sched::stallsSoFar(); !stalls.empty())
        outcome->message += " (seeded stalls in this run, the latest last: " + stalls + ")";
      std::fprintf(stderr, "%s: %s\n", position.c_str(), outcome->message.c_str());
    }
    if (!timed && (outcome || --untimedLeft == 0)) scenarioDone(outcome ? outcome->exitCode : 0);
    if (std::holds_alternative<sc::Quit>(line.command)) {
      session.quit = true;
      break;
    }
  }
  return status;
}

}  // namespace ce::cesim
