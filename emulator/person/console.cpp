#include "person/console.h"

#include <unistd.h>

#include <string>

#include "runner.h"
#include "script/scenario_parser.h"
#include "script/script_check.h"
#include "person/session_recorder.h"

namespace ce::cesim {
namespace {

constexpr const char* kName = "console";

// One line of the input without its end; false at the end of the input.
bool readLine(std::FILE* input, std::string& line) {
  line.clear();
  for (int c; (c = std::fgetc(input)) != EOF;) {
    if (c == '\n') return true;
    line += static_cast<char>(c);
  }
  return !line.empty();
}

// Carriage returns count as blanks, so input with CRLF line ends works: "  help\r" has its first
// kept character at 2 and its last at 5, which gives the 4 characters of "help". A blank line
// gives an empty string.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

void printHelp() {
  std::printf("The lines of a scenario, each run as it is typed:\n");
  for (const std::string& usage : ce::scenario::usage()) std::printf("  %s\n", usage.c_str());
  std::printf("  %-30sthis list\n", "help");
  std::printf("  %-30send cesim (so does the end of the input)\n", "quit");
  std::fflush(stdout);
}

// Decides which lines are answered with "holds". An expect command left out of this list would
// run, but its success would go to noteOn() instead.
bool isExpect(const ce::scenario::Line& line) {
  return std::visit(
      [](const auto& command) {
        using T = std::decay_t<decltype(command)>;
        return std::is_same_v<T, ce::scenario::ExpectWindow> ||
               std::is_same_v<T, ce::scenario::ExpectMsgbox> ||
               std::is_same_v<T, ce::scenario::ExpectPixel> ||
               std::is_same_v<T, ce::scenario::ExpectParam> ||
               std::is_same_v<T, ce::scenario::ExpectReg> ||
               std::is_same_v<T, ce::scenario::ExpectTrace> ||
               std::is_same_v<T, ce::scenario::ExpectAccuracyMax> ||
               std::is_same_v<T, ce::scenario::ExpectAccuracyRatio>;
      },
      line.command);
}

}  // namespace

int runConsole(Session& session, int width, int height, std::FILE* input) {
  const bool terminal = isatty(fileno(input));
  if (terminal) std::printf("cesim console: type a scenario line, help, or quit.\n");
  std::string text;
  for (int number = 1;; ++number) {
    if (terminal) {
      std::printf("cesim> ");
      std::fflush(stdout);
    }
    if (!readLine(input, text)) break;
    const std::string line = trimmed(text);
    if (line == "quit") break;
    if (line == "help") {
      printHelp();
      continue;
    }
    ce::scenario::Script script;
    std::string error;
    if (!ce::scenario::parse(line, kName, script, error, number) ||
        !(error = checkScript(script, width, height)).empty()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      continue;
    }
    if (script.lines.empty()) continue;  // a comment or nothing
    const ce::scenario::Line& parsed = script.lines.front();
    if (session.recorder) session.recorder->typed(line);
    const Outcome outcome = runLine(session, parsed, kName);
    if (session.recorder) session.recorder->finished();
    if (outcome) {
      std::fprintf(stderr, "%s:%d: %s\n", kName, number, outcome->message.c_str());
    } else if (isExpect(parsed)) {
      std::printf("%s:%d: holds\n", kName, number);
    }
    std::fflush(stdout);
    std::fflush(stderr);
  }
  return kExitOk;
}

}  // namespace ce::cesim
