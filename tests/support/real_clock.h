// For a program whose figures or tests are of the host itself: its device runs on the real
// clock. Call before anything else uses the platform (a static initializer does).
#pragma once
#include <ce/scheduler.h>

#include <string>

inline bool UseTheRealClock() {
  ce::sched::Settings settings;
  settings.clock = ce::sched::ClockKind::realTime;
  std::string error;
  return ce::sched::configure(settings, error);
}
