// For a program whose tests are of the virtual processor itself: its device runs on the
// virtual clock whatever the environment asks for (a race-finding build asks for the real
// one). Call before anything else uses the platform (a static initializer does).
#pragma once
#include <ce/scheduler.h>

#include <string>

inline bool UseTheVirtualClock() {
  std::string error;
  return ce::sched::configure(ce::sched::Settings{}, error);
}
