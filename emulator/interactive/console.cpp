#include "interactive/console.h"

#include <unistd.h>

#include <string>

#include <ce/trace.h>

#include "interactive/console_input.h"
#include "lines/console_notes.h"
#include "lines/runner.h"
#include "lines/script_check.h"
#include "person/session_recorder.h"
#include "script/excerpt.h"
#include "script/scenario_file.h"
#include "script/scenario_parser.h"

namespace ce::cesim {
namespace {

constexpr const char* kName = "console";

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

void printHelp() {
  std::printf("The lines of a scenario, each run as it is typed:\n");
  for (const std::string& usage : ce::scenario::usage()) std::printf("  %s\n", usage.c_str());
  std::printf("  %-30sthis list\n", "help");
  std::fflush(stdout);
}

// The console's word for a line it refuses, with the line's start when it is long.
std::string refusal(const std::string& where, const ConsoleLine& line) {
  return where + ": expected a line of at most " + std::to_string(kMaxScenarioBytes >> 20) +
         " MiB, as in a scenario, found a longer one beginning \"" +
         ce::scenario::excerpt(line.text, 40) + "\"";
}

// A line that does not run, for the recording's reader.
void noteRefused(Session& session, const std::string& where, const std::string& text,
                 const std::string& why) {
  if (session.recorder)
    session.recorder->comment(where + ": " + ce::scenario::excerpt(text, 200) +
                              "   (refused: " + ce::scenario::excerpt(why, 200) + ")");
}

}  // namespace

int runConsole(Session& session, int width, int height, std::FILE* input) {
  const bool terminal = isatty(fileno(input));
  session.terminal.prompts(terminal);
  if (terminal) std::printf("cesim console: type a scenario line, help, or quit.\n");
  ConsoleInput lines(input, session.lineQueue);
  for (int number = 1;; ++number) {
    const std::string where = std::string(kName) + ":" + std::to_string(number);
    session.position.set({});  // at the prompt, no line runs
    session.terminal.prompt();
    const ce::sched::PostedInput entry = session.lineQueue.wait();
    session.terminal.takeDownPrompt();
    const ConsoleLine typed = lines.take(entry.tag);
    if (typed.end) {
      // The end of the input ends the session as quit does.
      ce::trace::emit("scenario", where + ": quit");
      if (session.recorder) session.recorder->line(entry.us, where, "quit");
      break;
    }
    if (typed.tooLong) {
      const std::string message = refusal(where, typed);
      std::fprintf(stderr, "%s\n", message.c_str());
      noteRefused(session, where, typed.text, "too long");
      continue;
    }
    const std::string line = trimmed(typed.text);
    if (line == "help") {
      printHelp();
      continue;
    }
    ce::scenario::Script script;
    std::string error;
    if (!ce::scenario::parse(line, kName, script, error, number)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      noteRefused(session, where, line, error.substr(error.find(": ") + 2));
      continue;
    }
    if (script.lines.empty()) continue;  // a comment or nothing
    const ce::scenario::Line& parsed = script.lines.front();
    if (parsed.atUs || !parsed.origin.empty()) {
      const std::string why = "expected a line to run now, found " +
                              std::string(parsed.atUs ? "a time" : "an origin") +
                              " (those are a recorded session's, for a scenario file)";
      std::fprintf(stderr, "%s: %s\n", where.c_str(), why.c_str());
      noteRefused(session, where, line, why);
      continue;
    }
    if (!(error = checkScript(script, width, height)).empty()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      noteRefused(session, where, line, error.substr(error.find(": ") + 2));
      continue;
    }
    if (session.recorder) session.recorder->line(entry.us, where, parsed.text);
    const Outcome outcome = runLine(session, parsed, where, where);
    if (std::holds_alternative<ce::scenario::Quit>(parsed.command)) break;
    if (outcome) {
      std::fprintf(stderr, "%s: %s\n", where.c_str(), outcome->message.c_str());
    } else {
      sayWhatItDid(session, parsed, where);
    }
    std::fflush(stdout);
    std::fflush(stderr);
  }
  session.position.set({});
  return kExitOk;
}

}  // namespace ce::cesim
