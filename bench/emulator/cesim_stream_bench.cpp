// cesim itself on the 1 kHz touch stream long runs are made of: a minute of the pen held
// on a controller at 1,000 reports a second, from boot to unplug. Device seconds per host
// second, and a report's host time in bare futex hand-overs measured in the same run.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "futex_floor.h"

extern char** environ;

namespace {

constexpr int kStreamMs = 60000;

const char kScenario[] =
    "reg HKEY_LOCAL_MACHINE\\Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM DLL "
    "\"\\Storage Card\\Setup\\1\\TAVRIN1.dll\"\n"
    "reg HKEY_LOCAL_MACHINE\\Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM Prefix "
    "\"UTP\"\n"
    "reg HKEY_LOCAL_MACHINE\\Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM Index "
    "dword:1\n"
    "plug 7643 1 rate=1000\n"
    "touch 320 240 60000\n"
    "unplug\n";

// The device time of the trace's last line, in ms; -1 when there is none.
long lastTraceMs(const std::filesystem::path& trace) {
  std::ifstream in(trace);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last.empty() ? -1 : std::stol(last.substr(0, last.find('\t')));
}

// Runs cesim on the scenario, with its trace into `trace` unless that is empty; its exit
// status.
int runCesim(const std::filesystem::path& scenario, const std::filesystem::path& trace) {
  std::string program = CESIM, traceOption = "--trace", tracePath = trace.string(),
              scenarioPath = scenario.string();
  char* traced[] = {program.data(), traceOption.data(), tracePath.data(), scenarioPath.data(),
                    nullptr};
  char* plain[] = {program.data(), scenarioPath.data(), nullptr};
  char** argv = trace.empty() ? plain : traced;
  pid_t pid = 0;
  if (posix_spawn(&pid, CESIM, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void BM_CesimTouchStream(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bench_cesim." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path scenario = folder / "stream.cesim", trace = folder / "trace.txt";
  std::ofstream(scenario) << kScenario;
  // The run's device time, once from its trace: the timed runs write none, as a soak run
  // would not, and are the same run byte for byte.
  const long deviceMs = runCesim(scenario, trace) == 0 ? lastTraceMs(trace) : -1;
  double hostS = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = runCesim(scenario, {});
    hostS += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) break;
  }
  std::filesystem::remove_all(folder);
  if (deviceMs < kStreamMs || hostS <= 0) {
    state.SkipWithError("cesim did not run the stream to its end");
    return;
  }
  const double deviceS = static_cast<double>(state.iterations() * deviceMs) / 1000;
  const double reports = static_cast<double>(state.iterations()) * kStreamMs;
  state.counters["device_s_per_host_s"] = deviceS / hostS;
  bench::ReportAgainstTheFutexFloor(state, "report_vs_futex", hostS * 1e9 / reports);
}
BENCHMARK(BM_CesimTouchStream)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::WithMinAndMax);

}  // namespace
