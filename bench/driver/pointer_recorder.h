// Stands in for the platform's mouse_event inside the driver (the benchmark exports its
// own): it notes when the second event of each report arrives, and allocates nothing.
#pragma once
#include <chrono>
#include <cstddef>
#include <vector>

namespace bench_driver {
using Clock = std::chrono::steady_clock;

// Before each offered report: when its transfer was completed.
void noteCompletion(Clock::time_point at);
// Room for `count` latencies; clears what was recorded.
void resetRecorder(size_t count);
size_t delivered();
// Microseconds from completion to the second pointer event, one per delivered report.
const std::vector<double>& latenciesUs();
}  // namespace bench_driver
