#include "seed_sweep.h"

#include <ce/scheduler.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace campaign {
namespace {

std::string selfPath() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

std::string lastLines(const std::filesystem::path& file, size_t count) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string text;
  // With 50 lines and a count of 30 this starts at 20; the test comes first because the unsigned
  // subtraction would wrap for a shorter file.
  for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
    text += lines[i] + "\n";
  return text;
}

struct Child {
  pid_t pid;
  uint64_t seed;
  std::filesystem::path output;
};

// A test that failed under long seeded stalls (CE_TEST_SCHEDULE_STALLS) names them: the
// failure may be theirs, beyond what the device's own timing allows.
class StallReporter : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& test) override {
    if (!test.result()->Failed()) return;
    const std::string stalls = ce::sched::stallsSoFar();
    if (!stalls.empty()) std::printf("seeded stalls in this run: %s\n", stalls.c_str());
  }
};

// The initializer runs before main, so the listener is in place for the tests; gtest takes
// ownership of it.
[[maybe_unused]] const bool kStallsReported = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new StallReporter);
  return true;
}();

}  // namespace

// Unset and empty both give the fallback, but text that does not start with a number gives 0.
uint64_t fromEnvironment(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

bool onTheRealClock() {
  const char* clock = std::getenv("CE_TEST_CLOCK");
  return clock && std::string(clock) == "real";
}

std::vector<SweepFailure> sweepSeeds(const std::string& test, uint64_t first, int count,
                                     const Environment& environment) {
  const std::string program = selfPath();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("seed-sweep-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // hardware_concurrency() may return 0 when the number is not known, and a limit of 0 would start
  // nothing.
  const unsigned parallel = std::max(1u, std::thread::hardware_concurrency());
  std::vector<SweepFailure> failures;
  std::map<pid_t, Child> running;

  // Blocks until a child ends, in whatever order they finish, so failures are not sorted by seed.
  auto reap = [&] {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    auto it = running.find(pid);
    if (it == running.end()) return;
    // Copied because the erase destroys the map entry.
    const Child child = it->second;
    running.erase(it);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      std::filesystem::remove(child.output);
      return;
    }
    std::string replay;
    // Assignments go before the program, as a shell takes them: NAME=value CE_TEST_SCHEDULE_SEED=7
    // program --gtest_filter=Suite.Name.
    for (const auto& [name, value] : environment) replay += name + "=" + value + " ";
    replay += "CE_TEST_SCHEDULE_SEED=" + std::to_string(child.seed) + " " + program +
              " --gtest_filter=" + test;
    failures.push_back({child.seed,
                        WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                          : "signal " + std::to_string(WTERMSIG(status)),
                        replay, lastLines(child.output, 30)});
  };

  for (int i = 0; i < count; ++i) {
    while (running.size() >= parallel) reap();
    const uint64_t seed = first + static_cast<uint64_t>(i);
    Child child{0, seed, folder / (std::to_string(seed) + ".txt")};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& [name, value] : environment) env.push_back(name + "=" + value);
    env.push_back("CE_TEST_SCHEDULE_SEED=" + std::to_string(seed));
    // Filled only once env is complete, since a growing vector moves its strings and would leave
    // these pointers dangling.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=" + test;
    char* argv[] = {const_cast<char*>(program.c_str()), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, child.output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open: stderr then joins stdout in the file, not the parent's stdout.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself. There is no child to wait for, so nothing
    // enters the map.
    if (rc != 0) {
      failures.push_back({seed, "not started", "", std::strerror(rc)});
      continue;
    }
    // A child that has already ended stays waitable until reap() collects it, so adding it after
    // the start loses nothing.
    running[child.pid] = child;
  }
  while (!running.empty()) reap();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return failures;
}

}  // namespace campaign
