// A run is a function of its inputs: the same scenario gives the same trace, capture,
// screenshots, report and pictures byte for byte, however busy the host is; a schedule
// seed gives the same run again, and other seeds other interleavings.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <set>
#include <sys/wait.h>

#include "cesim_process.h"

namespace ce::cesim::test {
namespace {

class CesimDeterminism : public CesimTest {
 protected:
  // The demo, which touches every part: Ordane's install, the plug, a calibration and its
  // Save, the accuracy before and after, Free Draw, the report and the unplug.
  Result demo(const std::string& out, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{"--out",          out, "--trace", out + "/trace.txt", "--pcap",
                                  out + "/usb.pcap"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(CESIM_DEMO_SCENARIO);
    std::filesystem::create_directories(path(out));
    return cesim(args, 300);
  }
  // Every file of a run's output folder, by name.
  std::map<std::string, std::string> files(const std::string& out) {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path(out)))
      found[entry.path().filename().string()] = readFile(entry.path());
    return found;
  }
};

// Busy processes, one per host processor, for as long as it lives.
class LoadedHost {
 public:
  LoadedHost() {
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < processors; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        std::atomic<unsigned long> spins{0};
        for (;;) spins.fetch_add(1, std::memory_order_relaxed);
      }
      // A fork that failed leaves no child: kill(-1) would end every process.
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~LoadedHost() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }

 private:
  std::vector<pid_t> pids_;
};

TEST_F(CesimDeterminism, TheDemoIsTheSameByteForByteOnAnIdleAndOnALoadedHost) {
  const Result idle = demo("idle");
  ASSERT_EQ(idle.status, 0) << idle.err;
  Result loaded;
  {
    LoadedHost busy;
    loaded = demo("loaded");
  }
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(loaded.out, idle.out);
  const auto before = files("idle");
  const auto after = files("loaded");
  std::set<std::string> names;
  for (const auto& [name, bytes] : before) names.insert(name);
  EXPECT_TRUE(names.count("trace.txt") && names.count("usb.pcap") && names.count("report.md"));
  EXPECT_GE(names.size(), 15u);  // the screenshots and the report's pictures too
  for (const auto& [name, bytes] : after) EXPECT_TRUE(before.count(name)) << name;
  for (const auto& [name, bytes] : before) {
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_TRUE(after.at(name) == bytes) << name << " differs";
  }
}

// A seed's choices may also hold a thread up for a while, which a scenario's bounded waits
// need not survive: whatever the run comes to, the same seed comes to it again.
TEST_F(CesimDeterminism, AScheduleSeedGivesItsRunAgainAndOtherSeedsOtherInterleavings) {
  std::set<std::string> traces;
  std::map<std::string, Result> runs;
  for (const char* seed : {"1", "2", "3"}) {
    runs[seed] = demo(std::string("seed-") + seed, {"--schedule-seed", seed});
    traces.insert(readFile(path(std::string("seed-") + seed + "/trace.txt")));
  }
  EXPECT_GT(traces.size(), 1u) << "three seeds, one interleaving";
  const Result again = demo("seed-2-again", {"--schedule-seed", "2"});
  EXPECT_EQ(again.status, runs["2"].status);
  EXPECT_EQ(again.out, runs["2"].out);
  EXPECT_EQ(again.err, runs["2"].err);
  EXPECT_TRUE(readFile(path("seed-2-again/trace.txt")) == readFile(path("seed-2/trace.txt")));
  EXPECT_TRUE(readFile(path("seed-2-again/usb.pcap")) == readFile(path("seed-2/usb.pcap")));
}

// Observing a seeded run never changes it: the trace is the same with the capture and the
// output folder as without them, and the capture the same with the trace as without it.
TEST_F(CesimDeterminism, ObservingASeededRunDoesNotChangeIt) {
  for (const std::string seed : {"2", "8"}) {
    const std::string traced = "traced-" + seed, all = "all-" + seed, captured = "captured-" + seed;
    for (const std::string& out : {traced, all, captured})
      std::filesystem::create_directories(path(out));
    const Result onlyTrace = cesim(
        {"--schedule-seed", seed, "--trace", traced + "/trace.txt", CESIM_DEMO_SCENARIO}, 300);
    const Result everything = demo(all, {"--schedule-seed", seed});
    const Result onlyCapture = cesim(
        {"--schedule-seed", seed, "--pcap", captured + "/usb.pcap", CESIM_DEMO_SCENARIO}, 300);
    EXPECT_EQ(onlyTrace.status, everything.status) << seed;
    EXPECT_EQ(onlyCapture.status, everything.status) << seed;
    EXPECT_TRUE(readFile(path(traced + "/trace.txt")) == readFile(path(all + "/trace.txt")))
        << "seed " << seed << ": the capture and the output folder changed the trace";
    EXPECT_TRUE(readFile(path(captured + "/usb.pcap")) == readFile(path(all + "/usb.pcap")))
        << "seed " << seed << ": the trace and the output folder changed the capture";
  }
}

}  // namespace
}  // namespace ce::cesim::test
