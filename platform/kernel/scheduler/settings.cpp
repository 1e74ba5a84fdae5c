// The scheduler's settings: chosen by configure(), else by the test environment, and fixed
// once the first device thread exists.
#include <ce/clock.h>
#include <ce/input_queue.h>

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "kernel/scheduler/internals.h"

namespace ce::sched {

using namespace detail;

namespace {

// Without configure() (a test program), CE_TEST_CLOCK=real, CE_TEST_SCHEDULE_SEED=N and
// CE_TEST_SCHEDULE_STALLS=1 choose; a sanitizer run looking for races takes the real clock
// this way.
void settingsFromEnvironment(Core& c) {
  const char* clock = std::getenv("CE_TEST_CLOCK");
  const char* seed = std::getenv("CE_TEST_SCHEDULE_SEED");
  const char* stalls = std::getenv("CE_TEST_SCHEDULE_STALLS");
  if (clock && std::string_view(clock) == "real") c.virtualTime = false;
  if (seed && c.virtualTime) c.settings.seed = std::strtoull(seed, nullptr, 10);
  if (stalls && *stalls) {
    if (std::string_view(stalls) != "1" || !c.settings.seed) {
      std::fprintf(stderr,
                   "CE_TEST_SCHEDULE_STALLS is 1 or unset, and needs CE_TEST_SCHEDULE_SEED on the "
                   "virtual clock; found \"%s\"\n",
                   stalls);
      std::fflush(stderr);
      std::_Exit(2);
    }
    c.settings.longStalls = true;
  }
  c.settings.clock = c.virtualTime ? ClockKind::virtualTime : ClockKind::realTime;
  c.rng = c.settings.seed.value_or(0);
}

}  // namespace

namespace detail {

// The first device thread fixes the settings; on the virtual clock the runaway watch
// starts with it.
void freezeSettings(Core& c) {
  if (c.frozen) return;
  c.frozen = true;
  if (!c.configured) settingsFromEnvironment(c);
  if (!c.virtualTime) return;
  c.processor = sched_getcpu();
  startRunawayWatch();
}

}  // namespace detail

bool configure(const Settings& settings, std::string& error) {
  Core& c = core();
  std::lock_guard lock(c.lock);
  if (c.frozen) {
    error = "the clock is chosen before the device starts";
    return false;
  }
  error = settingsProblem(settings);
  if (!error.empty()) return false;
  const bool virtualTime = settings.clock == ClockKind::virtualTime;
  c.settings = settings;
  c.configured = true;
  c.virtualTime = virtualTime;
  c.rng = settings.seed.value_or(0);
  const double speed = settings.speed.value_or(1);
  if (!virtualTime) ce::clock::setSpeed(speed);
  if (virtualTime && settings.paced) paceToHost(speed);
  return true;
}

ClockKind clockKind() {
  return core().virtualTime ? ClockKind::virtualTime : ClockKind::realTime;
}

}  // namespace ce::sched
