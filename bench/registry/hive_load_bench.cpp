// Loading a hive file (ce::registry::load): one key with many values, and many keys, both
// in the order cesim saves them and shuffled as in a hive put together by hand.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <ce/registry_host.h>

namespace {

constexpr char kHeader[] = "Windows Registry Editor Version 5.00\n\n";

// Seven digits, so that the names' order is the numbers' order.
std::string padded(int64_t i) {
  // 42 becomes 0000042. Longer numbers pass unchanged, and the size check keeps the unsigned
  // subtraction from wrapping. The largest count used here, 200,000, needs only six digits.
  std::string digits = std::to_string(i);
  return std::string(digits.size() < 7 ? 7 - digits.size() : 0, '0') + digits;
}

std::string manyValues(int64_t count) {
  std::string text = std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\Software\\Many]\n";
  // A count of 2 gives the values V0000000 and V0000001, both in the one key.
  for (int64_t i = 0; i < count; ++i) text += "\"V" + padded(i) + "\"=dword:00000001\n";
  return text;
}

std::string manyKeys(int64_t count, bool shuffled) {
  std::vector<int64_t> order(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  // The fixed seed gives the same shuffled order each time for a given count.
  if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(1));
  std::string text = kHeader;
  for (int64_t i : order) {
    // Every key carries one value, so the saved and shuffled texts hold the same entries and
    // differ only in their order.
    text += "[HKEY_LOCAL_MACHINE\\Software\\K" + padded(i) + "]\n\"Index\"=dword:00000001\n";
  }
  return text;
}

// Writes the text once, untimed, and then times repeated loads of that file. The registry is
// cleared only after the last load.
void loadEachIteration(benchmark::State& state, const std::string& text) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("bench-registry-" + std::to_string(::getpid()) + ".reg");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the first load opens it.
  std::ofstream(file, std::ios::binary) << text;
  std::string error;
  for (auto _ : state) {
    if (!ce::registry::load(file, error)) {
      state.SkipWithError(error.c_str());
      // Leaves the loop without returning, so the file and the registry are still cleaned up after
      // a failure.
      break;
    }
  }
  std::filesystem::remove(file);
  ce::registry::clear();
  // Gives Complexity() the entry count against which it fits the times.
  state.SetComplexityN(state.range(0));
}

void BM_LoadValuesInOneKey(benchmark::State& state) {
  loadEachIteration(state, manyValues(state.range(0)));
}
// The multiplier of 10 makes the sizes 1,000, 10,000 and 100,000.
BENCHMARK(BM_LoadValuesInOneKey)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_LoadKeysInSavedOrder(benchmark::State& state) {
  loadEachIteration(state, manyKeys(state.range(0), false));
}
BENCHMARK(BM_LoadKeysInSavedOrder)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_LoadKeysShuffled(benchmark::State& state) {
  loadEachIteration(state, manyKeys(state.range(0), true));
}
BENCHMARK(BM_LoadKeysShuffled)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
