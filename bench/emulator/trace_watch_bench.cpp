// `expect trace` with many texts: the trace of 20 s of pen-down (a touch report every 10 ms,
// each two pointer events and a driver line) watched for N texts that never come, and the
// watch made for N texts. A line should cost the same for 1 text as for 120,000.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <ce/trace.h>

#include "lines/trace_watch.h"

namespace {

constexpr int kReports = 2000;  // 20 s at 100 reports a second

std::vector<std::string> texts(int64_t count) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(count));
  // Like the texts of a long scenario: a common start, then what tells them apart.
  for (int64_t i = 0; i < count; ++i)
    out.push_back("mouse_event 0x8003 " + std::to_string(70000 + i));
  return out;
}

void BM_PenDownWatched(benchmark::State& state) {
  ce::cesim::TraceWatch watch(texts(state.range(0)));
  int64_t lines = 0;
  for (auto _ : state) {
    for (int r = 0; r < kReports; ++r) {
      const std::string at = std::to_string(3000 + r % 97) + " " + std::to_string(4000 + r % 89);
      ce::trace::emit("pointer", "mouse_event 0x8002 " + at);
      ce::trace::emit("pointer", "mouse_event 0x8003 " + at);
      ce::trace::emit("debug", "TAVRIN: report status=1 x=" + at);
    }
    lines += 3 * kReports;
    ce::trace::clear();
  }
  benchmark::DoNotOptimize(watch.seen("mouse_event 0x8003 70000").found);
  state.SetItemsProcessed(lines);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PenDownWatched)
    ->Arg(1)
    ->Arg(1000)
    ->Arg(120000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_WatchMade(benchmark::State& state) {
  const std::vector<std::string> watched = texts(state.range(0));
  for (auto _ : state) {
    ce::cesim::TraceWatch watch(watched);
    benchmark::DoNotOptimize(&watch);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WatchMade)
    ->Arg(1)
    ->Arg(1000)
    ->Arg(120000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
