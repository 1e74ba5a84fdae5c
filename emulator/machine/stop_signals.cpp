/*
 * Turns stop signals and a library's exit() into calls of two given handlers. holdStopSignals
 * blocks the signals in the calling thread, and threads started later inherit that; it has to come
 * first, because sigwait in the thread of onStopSignal relies on them being blocked everywhere.
 */
#include "machine/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <thread>

namespace ce::cesim {
namespace {

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);  // the terminal closed
  return set;
}

// Never freed, so onExit can still call it while static objects are being destroyed.
std::function<void(int)>& libraryExit() {
  static auto& end = *new std::function<void(int)>;
  return end;
}

// cesim itself leaves with _Exit, which runs no handler: this one sees the others' exit().
void onExit(int status, void*) {
  if (libraryExit()) libraryExit()(status);
}

}  // namespace

const char* stopSignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP (the terminal closed)";
  }
  return "a signal";
}

void holdStopSignals() {
  const sigset_t set = stopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void onStopSignal(std::function<void(int signal)> stop) {
  std::thread([stop = std::move(stop)] {
    const sigset_t set = stopSignals();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    stop(signal);
  }).detach();
}

void onLibraryExit(std::function<void(int status)> end) {
  // Stored before registering, so onExit finds it set.
  libraryExit() = std::move(end);
  on_exit(onExit, nullptr);
}

}  // namespace ce::cesim
