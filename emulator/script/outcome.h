// What running one scenario line came to.
#pragma once
#include <optional>
#include <string>

namespace ce::cesim {

// 3 is the device stopped (ce::sched::kStoppedStatus); 130 and 143 SIGINT and SIGTERM.
enum ExitCode {
  kExitOk = 0,
  kExitExpectFailed = 1,
  kExitBadInput = 2,
  kExitWindowClosed = 4,  // the window closed before the scenario's end
};

struct Failure {
  int exitCode = kExitExpectFailed;
  std::string message;  // what was expected and what was found, without file:line
};

// Nothing: the line did what it says.
using Outcome = std::optional<Failure>;

inline Outcome failed(std::string message) {
  return Failure{kExitExpectFailed, std::move(message)};
}
inline Outcome badInput(std::string message) {
  return Failure{kExitBadInput, std::move(message)};
}

}  // namespace ce::cesim
