// What the lines of one scenario run share: the state and output folders, the plugged
// controller and the person's pen on it, the panel chosen for the next plug and every
// accuracy result so far.
#pragma once
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <ce/input_queue.h>

#include "command_line/output_paths.h"
#include "lines/trace_watch.h"
#include "machine/controller.h"
#include "person/person_pen.h"
#include "person/terminal.h"
#include "report/accuracy_result.h"

namespace ce::cesim {

class SessionRecorder;

// The line that runs now, "s.cesim:12", for what happens beside it (a signal, the window
// closed); empty when none does.
class Position {
 public:
  void set(std::string where) {
    std::lock_guard lock(mutex_);
    where_ = std::move(where);
  }
  std::string get() const {
    std::lock_guard lock(mutex_);
    return where_;
  }

 private:
  mutable std::mutex mutex_;
  std::string where_;
};

struct Session {
  Session(std::filesystem::path state, std::filesystem::path out, Controller& plugged,
          const TraceWatch& watch)
      : stateDir(std::move(state)),
        outDir(std::move(out)),
        controller(plugged),
        pen(plugged),
        traceWatch(watch) {}

  std::filesystem::path stateDir;
  std::filesystem::path outDir;       // empty: the current folder
  std::filesystem::path scenarioDir;  // where a line's relative input file is; empty: here
  Controller& controller;
  PersonPen pen;  // of press, move and release
  PanelChoice panel;
  std::vector<AccuracyResult> accuracies;  // in the order measured
  const TraceWatch& traceWatch;            // the texts of the scenario's `expect trace` lines
  Position position;
  SessionRecorder* recorder = nullptr;  // --record
  const RunFiles* runFiles = nullptr;   // what `shot` and `report` must not write over
  // Where the lines of the scenario's thread come in: typed at the console, or at the time
  // of a recorded session's line.
  ce::sched::InputQueue lineQueue{"the scenario's lines"};
  Terminal terminal;  // standard output, with the console's prompt
  bool quit = false;  // a `quit` line ended the run
  // While the scenario's own lines run (not yet those of the person at the console), and
  // how they ended.
  std::atomic<bool> scenarioRunning{true};
  std::atomic<int> scenarioStatus{0};
};

// Where a line writes FILE: relative names land in the output folder.
inline std::filesystem::path outputFile(const Session& s, const std::string& file) {
  return s.outDir / file;
}

// Why `command` must not write `file` (it is the trace, the scenario, ...); empty when it may.
inline std::string overwritesRunFile(const Session& s, const std::string& command,
                                     const std::filesystem::path& file) {
  return s.runFiles ? s.runFiles->refusal(command, file) : std::string();
}

}  // namespace ce::cesim
