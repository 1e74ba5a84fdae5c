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

// What is left in `folder`, which is then emptied for the next run.
std::vector<std::string> takeWhatIsIn(const std::filesystem::path& folder) {
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    left.push_back(entry.path().string());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  return left;
}

TEST_F(CesimSignals, TimedAcrossTheStartLeaveNoTemporaryBehind) {
  // The hive is saved at every reg line, and Ordane is copied for its run, while the
  // signal may come; the console then keeps the session open: only the signal ends it.
  write("s.cesim",
        kDriverKeys + "run \"\\Storage Card\\Setup\\Ordane.exe\"\nwait-for Ordane\n" + kDriverKeys);
  const std::filesystem::path temporaries = path("tmp");
  std::filesystem::create_directory(temporaries);
  auto start = [&](const std::vector<std::string>& more, int& input) {
    std::vector<std::string> args{"--console"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(path("s.cesim").string());
    return spawn(CESIM_PATH, args, path("out.txt"), path("err.txt"),
                 {{"TMPDIR", temporaries.string()}}, &input);
  };

  // How long cesim takes on this host (a sanitizer's build is slower) to put up Ordane's
  // window: the signals come from its first instruction to half as long again.
  int input = -1;
  const auto before = std::chrono::steady_clock::now();
  int pid = start({"--trace", path("t.txt").string()}, input);
  ASSERT_TRUE(waitForText(path("t.txt"), "title=\"Ordane\"", 60)) << readFile(path("err.txt"));
  const auto toOrdane = std::chrono::steady_clock::now() - before;
  kill(pid, SIGTERM);
  EXPECT_EQ(waitFor(pid, 60), 128 + SIGTERM);
  close(input);
  EXPECT_EQ(takeWhatIsIn(temporaries), std::vector<std::string>{});

  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  constexpr int kRuns = 90, kSteps = kRuns / 2;  // each moment twice
  int stopped = 0;
  for (int run = 0; run < kRuns; ++run) {
    const int signal = signals[run % 3];
    const auto delay = toOrdane * 3 / 2 * (run % kSteps) / kSteps;
    SCOPED_TRACE(
        "signal " + std::to_string(signal) + " after " +
        std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(delay).count()) +
        " us");
    pid = start({}, input);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(delay);
    kill(pid, signal);
    const int status = waitFor(pid, 60);
    close(input);
    // Before cesim's main the signal ends it as any process (-1); after, with 128 + it.
    EXPECT_TRUE(status == -1 || status == 128 + signal) << status << readFile(path("err.txt"));
    stopped += status == 128 + signal;
    EXPECT_EQ(takeWhatIsIn(temporaries), std::vector<std::string>{});
  }
  // A loaded host starts some runs late: most signals may come before main.
  EXPECT_GT(stopped, kRuns / 5) << "too few signals came once cesim was running";
}

}  // namespace
}  // namespace ce::cesim::test
