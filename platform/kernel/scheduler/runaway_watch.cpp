// The runaway watch: a host thread that stops the device when one thread holds the
// processor for seconds of host time without a platform call.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <time.h>

#include "kernel/scheduler/internals.h"

namespace ce::sched::detail {
namespace {

constexpr auto kWatchPeriod = std::chrono::milliseconds(250);
constexpr long kLongestRunawaySeconds = 3600;

// Ten seconds, or CE_TEST_RUNAWAY_SECONDS for the tests of the watch itself.
std::chrono::seconds runawayAfter() {
  const char* given = std::getenv("CE_TEST_RUNAWAY_SECONDS");
  if (!given || !*given) return std::chrono::seconds(10);
  const std::string_view text(given);
  long seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || seconds < 1 ||
      seconds > kLongestRunawaySeconds) {
    std::fprintf(stderr,
                 "CE_TEST_RUNAWAY_SECONDS must be a whole number of seconds from 1 to %ld, not "
                 "\"%s\"\n",
                 kLongestRunawaySeconds, given);
    std::fflush(stderr);
    std::_Exit(2);
  }
  return std::chrono::seconds(seconds);
}

// The processor time a host thread has used, in microseconds; nullopt once it is gone.
std::optional<int64_t> processorTimeUs(const Task& t) {
  timespec used{};
  if (t.hostTid.load() == 0 || clock_gettime(t.cpuClock.load(), &used) != 0) return std::nullopt;
  return int64_t{used.tv_sec} * 1'000'000 + used.tv_nsec / 1000;
}

// Whether the host thread sleeps in the host's kernel (a wait of its own, outside the
// platform), as opposed to running or waiting for a host processor.
bool blockedInTheHost(const Task& t) {
  const int tid = t.hostTid.load();
  if (tid == 0) return false;
  std::FILE* file = std::fopen(("/proc/self/task/" + std::to_string(tid) + "/stat").c_str(), "r");
  if (!file) return false;
  char text[512] = {};
  const size_t length = std::fread(text, 1, sizeof(text) - 1, file);
  std::fclose(file);
  // "tid (name) S ...": the name may hold anything, the state follows its last parenthesis.
  const std::string_view stat(text, length);
  const size_t close = stat.rfind(')');
  if (close == std::string_view::npos || close + 2 >= stat.size()) return false;
  const char state = stat[close + 2];
  return state == 'S' || state == 'D';
}

// How long the running thread has held the processor since its last platform call: the
// processor time it used, and the host time it spent blocked in the host's kernel. Time it
// spent ready but waiting for a host processor (a loaded host) does not count.
struct HeldTime {
  int64_t computingUs = 0;
  int64_t blockedUs = 0;
  int64_t totalUs() const { return computingUs + blockedUs; }
};

// Host time, not device time: this watches the host thread that should hand the processor
// back, whatever the device clock says.
void watch(std::chrono::seconds limit) {
  Core& c = core();
  const int64_t limitUs = std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
  const Task* last = nullptr;
  uint64_t lastCalls = 0;
  HeldTime held;
  std::optional<int64_t> lastUsed;
  auto lastLook = std::chrono::steady_clock::now();
  for (;;) {
    std::this_thread::sleep_for(kWatchPeriod);
    std::unique_lock lock(c.lock);
    const Task* running = c.running;
    const uint64_t calls = running ? running->calls.load() : 0;
    const auto now = std::chrono::steady_clock::now();
    const int64_t wallUs =
        std::chrono::duration_cast<std::chrono::microseconds>(now - lastLook).count();
    lastLook = now;
    const std::optional<int64_t> used = running ? processorTimeUs(*running) : std::nullopt;
    // A paced device waiting for host time has nobody on its processor.
    if (!running || c.idle || running != last || calls != lastCalls) {
      last = running;
      lastCalls = calls;
      held = {};
      lastUsed = used;
      continue;
    }
    const int64_t computedUs = used && lastUsed ? std::max<int64_t>(*used - *lastUsed, 0) : 0;
    lastUsed = used;
    held.computingUs += computedUs;
    if (blockedInTheHost(*running)) held.blockedUs += std::max<int64_t>(wallUs - computedUs, 0);
    if (held.totalUs() < limitUs) continue;
    const char* lastCall = running->lastCall.load();
    std::string why =
        "runaway: the device " + threadName(*running) + " held the processor for " +
        std::to_string(limit.count()) + " s without a platform call, " +
        (held.computingUs >= held.blockedUs ? "computing" : "blocked outside the platform") +
        "; its last platform call was " + (lastCall ? lastCall : "none") + "\n" + describeTasks(c);
    lock.unlock();
    stop(why);
  }
}

}  // namespace

void startRunawayWatch() {
  std::thread(watch, runawayAfter()).detach();
}

}  // namespace ce::sched::detail
