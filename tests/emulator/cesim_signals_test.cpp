// SIGINT, SIGTERM and SIGHUP end cesim at whatever moment they come, from its first
// instruction on, and nothing it made for itself stays behind: its fresh state folder with
// the hive's temporary files, a program's private copy.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cesim_process.h"

namespace ce::cesim::test {
namespace {

using CesimSignals = CesimTest;

TEST_F(CesimSignals, TimedAcrossTheStartLeaveNoTemporaryBehind) {
  // The hive is saved at every reg line, and Ordane is copied for its run, while the
  // signal may come.
  write("s.cesim",
        kDriverKeys + "run \"\\Storage Card\\Setup\\Ordane.exe\"\nwait-for Ordane\n" + kDriverKeys);
  const std::filesystem::path temporaries = path("tmp");
  std::filesystem::create_directory(temporaries);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  int stopped = 0;
  // Through the boot, the hive's saves and Ordane's start, each millisecond twice.
  constexpr int kRuns = 150;
  for (int run = 0; run < kRuns; ++run) {
    const int signal = signals[run % 3];
    const auto delay = std::chrono::microseconds(run % (kRuns / 2) * 1000);
    SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(delay.count()) +
                 " us");
    int input = -1;
    // The console keeps the session open after the scenario: only the signal ends it.
    const int pid = spawn(CESIM_PATH, {"--console", path("s.cesim").string()}, path("out.txt"),
                          path("err.txt"), {{"TMPDIR", temporaries.string()}}, &input);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(delay);
    kill(pid, signal);
    const int status = waitFor(pid, 60);
    close(input);
    // Before cesim's main the signal ends it as any process (-1); after, with 128 + it.
    EXPECT_TRUE(status == -1 || status == 128 + signal) << status << readFile(path("err.txt"));
    stopped += status == 128 + signal;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temporaries))
      left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{});
    std::filesystem::remove_all(temporaries);
    std::filesystem::create_directory(temporaries);
  }
  EXPECT_GT(stopped, kRuns * 3 / 4) << "too few signals came once cesim was running";
}

}  // namespace
}  // namespace ce::cesim::test
