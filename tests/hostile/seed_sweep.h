// Runs one test of this program again and again in child processes, each under its own
// schedule seed (CE_TEST_SCHEDULE_SEED), as many at once as the host has processors. The
// seed decides every choice the virtual processor makes, so a seed that fails fails the same
// way each time it is given again.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace campaign {

struct SweepFailure {
  uint64_t seed;
  std::string how;     // "exit 1", "signal 11"
  std::string replay;  // the command line that runs it again
  std::string output;  // the child's last lines
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Seeds first .. first + count - 1 of `test` ("Suite.Name"), with `environment` added.
std::vector<SweepFailure> sweepSeeds(const std::string& test, uint64_t first, int count,
                                     const Environment& environment);

// A whole number from the environment, for counts a long campaign raises.
uint64_t fromEnvironment(const char* name, uint64_t fallback);

// Seeds choose among the virtual processor's choices; on the real clock (CE_TEST_CLOCK=real,
// as under ThreadSanitizer) there are none to make.
bool onTheRealClock();

}  // namespace campaign
