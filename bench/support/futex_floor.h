// The floor a hand-over of the virtual processor is measured against: two host threads on
// the caller's host processor passing a turn back and forth through a bare futex each, as
// cheaply as the host's kernel can switch between two threads.
#pragma once
#include <benchmark/benchmark.h>

namespace bench {

// Keeps the calling host thread to `processor` from now on.
void KeepToProcessor(int processor);

// Host nanoseconds of one bare futex hand-over, measured now over `handOvers` of them.
double FutexHandOverNs(int handOvers = 20000);

// Sets `name` to `hostNsPerItem` in bare futex hand-overs (measured now) and the floor
// itself as futex_ns: figures of one run stay comparable between hosts and runs.
void ReportAgainstTheFutexFloor(benchmark::State& state, const char* name, double hostNsPerItem);

// The min and max of the repetitions beside benchmark's own mean, median and deviation.
void WithMinAndMax(benchmark::internal::Benchmark* b);

}  // namespace bench
