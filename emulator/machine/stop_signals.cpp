#include "machine/stop_signals.h"

#include <ce/temporary_files.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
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

struct StopHandler {
  std::mutex lock;
  std::function<void(int)> stop;
};

StopHandler& stopHandler() {
  static auto& handler = *new StopHandler;
  return handler;
}

// Held by the thread that ends the process, never let go: the stop's thread from the signal
// on, so that no other thread leaves with a status of its own meanwhile.
std::recursive_mutex& leaving() {
  static auto& lock = *new std::recursive_mutex;
  return lock;
}

void stopOn(int signal) {
  leaving().lock();
  ce::files::removeTemporariesForStop();
  std::function<void(int)> stop;
  {
    std::lock_guard guard(stopHandler().lock);
    stop = stopHandler().stop;
  }
  if (stop) stop(signal);
  std::fprintf(stderr, "cesim: stopped by %s\n", stopSignalName(signal));
  leaveProcess(128 + signal);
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
  std::thread([set] {
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    stopOn(signal);
  }).detach();
}

void onStopSignal(std::function<void(int signal)> stop) {
  std::lock_guard guard(stopHandler().lock);
  stopHandler().stop = std::move(stop);
}

void onLibraryExit(std::function<void(int status)> end) {
  // Stored before registering, so onExit finds it set.
  libraryExit() = std::move(end);
  on_exit(onExit, nullptr);
}

void leaveProcess(int status) {
  leaving().lock();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace ce::cesim
