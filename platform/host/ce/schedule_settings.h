// What the scheduler is configured with (configure() in <ce/scheduler.h>), and the one
// check of what fits together; a header alone, so that cesim's command line checks the
// same rules without the platform.
#pragma once
#include <ce/clock.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

namespace ce::sched {

enum class ClockKind { virtualTime, realTime };

struct Settings {
  ClockKind clock = ClockKind::virtualTime;
  // How many times faster than host time device time passes: on the real clock always, on
  // the virtual clock only while a paced device is idle. None: 1.
  std::optional<double> speed;
  // A person is at the device (a live session): on the virtual clock an idle device waits
  // for host time (ce/input_queue.h, paceToHost).
  bool paced = false;
  std::optional<uint64_t> seed;  // virtual clock only: seeded choices among ready threads
  // With a seed: threads are also held off the processor for longer than the device's own
  // timing allows (up to 2.5 s; without it at most 20 ms).
  bool longStalls = false;
};

// Why `settings` do not fit together, in the words of cesim's options; empty when they do.
inline std::string settingsProblem(const Settings& settings) {
  const bool real = settings.clock == ClockKind::realTime;
  if (settings.speed && !real && !settings.paced)
    return "--speed needs a live session (--window, --console) or the real clock (--clock "
           "real): a scenario alone on the virtual clock does not follow host time, and takes as "
           "long as the host needs";
  if (settings.longStalls && !settings.seed)
    return "--schedule-stalls needs --schedule-seed: the seed chooses which thread stalls, when "
           "and how long";
  if (settings.seed && real)
    return "--schedule-seed needs the virtual clock: on the real clock the host decides which "
           "thread runs";
  if (settings.speed &&
      !(*settings.speed >= ce::clock::kMinSpeed && *settings.speed <= ce::clock::kMaxSpeed)) {
    std::ostringstream text;
    text << "--speed must be from " << ce::clock::kMinSpeed << " to " << ce::clock::kMaxSpeed
         << " (beyond that the host cannot keep the device's timers)";
    return text.str();
  }
  return "";
}

}  // namespace ce::sched
