// cesim: boots an emulated device, runs a scenario on it and reports how it went.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <ce/input_queue.h>
#include <ce/scheduler.h>

#include "command_line/options.h"
#include "command_line/output_paths.h"
#include "interactive/console.h"
#include "interactive/desktop_window.h"
#include "interactive/window_person.h"
#include "lines/runner.h"
#include "lines/script_check.h"
#include "lines/trace_watch.h"
#include "machine/device_power.h"
#include "machine/stop_signals.h"
#include "person/recording_start.h"
#include "person/session_recorder.h"
#include "script/scenario_file.h"
#include "script/scenario_parser.h"

namespace {

using namespace ce::cesim;
namespace sc = ce::scenario;

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return kExitBadInput;
}

// A trace or capture that lost lines fails a run that went well; a failed run keeps its
// status, and its own message came first.
int powerOffAfter(PoweredDevice& device, int status) {
  for (const std::string& message : powerOff(device)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    if (status == kExitOk) status = kExitExpectFailed;
  }
  return status;
}

// A recorded session's desktop window: the script holds its inputs, or says it was open.
bool windowLinesIn(const sc::Script& script, bool openOnly) {
  for (const sc::Line& line : script.lines) {
    const auto* input = std::get_if<sc::WindowInput>(&line.command);
    if (input && (!openOnly || input->kind == sc::WindowInput::Kind::open)) return true;
  }
  return false;
}

// Parses the command line into `options`; the status to leave with when the run ends there
// (the usage printed, or a bad option said).
std::optional<int> parseCommandLine(int argc, char** argv, Options& options) {
  std::string error;
  if (!parseOptions(std::vector<std::string>(argv + 1, argv + argc), CE_IMAGE_DIR, options,
                    error)) {
    return fail(error + "\n" + kUsage);
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  return std::nullopt;
}

// The scenario of the options, read, parsed and checked against the screen; none is empty.
bool loadScenario(const Options& options, sc::Script& script, std::string& error) {
  if (!options.scenario) return true;
  std::string text;
  if (!readScenario(*options.scenario, text, error)) return false;
  std::string fileName = *options.scenario == "-" ? "stdin" : *options.scenario;
  if (!sc::parse(text, fileName, script, error)) return false;
  error = checkScript(script, options.width, options.height);
  return error.empty();
}

// Why a file of the run would be written over by another, its scenario's lines included;
// empty when none would.
std::string outputCollision(const RunFiles& runFiles, const sc::Script& script,
                            const Options& options) {
  if (std::string error = runFiles.collision(); !error.empty()) return error;
  return checkLineOutputs(script, runFiles, options.out);
}

bool makeOutputFolder(const std::filesystem::path& out, std::string& error) {
  std::error_code ec;
  if (out.empty() || std::filesystem::is_directory(out, ec) ||
      std::filesystem::create_directories(out, ec))
    return true;
  error = "cesim: cannot create the output folder " + out.string() + ": " + ec.message();
  return false;
}

// What a booted run holds until its end, so that every way out ends it alike: a recording
// that could not be written in full, or a window person that strayed, fails a run that went
// well, and the device powers off.
struct RunEnding {
  PoweredDevice& device;
  const SessionRecorder& recorder;
  std::unique_ptr<WindowPerson> person;
  std::unique_ptr<DesktopWindow> desktop;

  int end(int status) {
    if (std::string problem; !recorder.good(problem)) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      if (status == kExitOk) status = kExitExpectFailed;
    }
    if (person && person->strayed() && status == kExitOk) status = kExitExpectFailed;
    return powerOffAfter(device, status);
  }
};

// The session's link to the run's command line: the recorder, the files not to write over and
// where the scenario's relative files are.
void connectSession(Session& session, const Options& options, const RunFiles& runFiles,
                    SessionRecorder& recorder) {
  if (options.record) session.recorder = &recorder;
  session.runFiles = &runFiles;
  if (options.scenario && *options.scenario != "-")
    session.scenarioDir = std::filesystem::path(*options.scenario).parent_path();
}

// A device that stops, a stop signal and a library's exit end the run from wherever it is:
// what was recorded is kept.
void endOnStops(RunEnding& ending, const Session& session) {
  // A thread that never gives the processor back, or a deadlock.
  ce::sched::onStop([&ending](const std::string& why) {
    std::fprintf(stderr, "cesim: the device stopped: %s", why.c_str());
    leaveProcess(ending.end(ce::sched::kStoppedStatus));
  });
  onStopSignal([&ending, &session](int signal) {
    const std::string where = session.position.get();
    std::fprintf(stderr, "cesim: stopped by %s%s\n", stopSignalName(signal),
                 where.empty() ? "" : (" at " + where).c_str());
    leaveProcess(ending.end(128 + signal));
  });
  onLibraryExit([&ending](int status) {
    std::fprintf(stderr,
                 "cesim: the window was lost to the desktop (its message above): the device is "
                 "off, its trace, capture and recording kept\n");
    leaveProcess(ending.end(status));
  });
}

// The window's person: of the live window, or of a recorded session's window lines. The
// window closed ends the session, with the scenario's status once it has run.
bool openWindows(RunEnding& ending, Session& session, const sc::Script& script,
                 const Options& options, std::string& error) {
  if (options.window || windowLinesIn(script, false)) {
    ending.person = std::make_unique<WindowPerson>(session, [&ending, &session] {
      int status = session.scenarioStatus;
      if (session.scenarioRunning) {
        std::fprintf(stderr, "cesim: the window was closed at %s, before the scenario's end\n",
                     session.position.get().c_str());
        status = kExitWindowClosed;
      }
      if (ending.desktop) ending.desktop->close();
      leaveProcess(ending.end(status));
    });
    if (options.window || windowLinesIn(script, true)) ending.person->open();
    ending.person->schedule(script);
  }
  if (!options.window) return true;
  ending.desktop = std::make_unique<DesktopWindow>(session, *ending.person);
  return ending.desktop->open(error);
}

// The scenario's lines, then the console's or the window person's; the run's status.
int runLines(Session& session, const sc::Script& script, const Options& options,
             WindowPerson* person) {
  int status = runScenario(session, script);
  if (session.quit) return status;
  // The console follows a scenario that failed too, to look around; the failure stays.
  if (options.console) {
    const int console = runConsole(session, options.width, options.height, stdin);
    return status == kExitOk ? console : status;
  }
  if (person) {
    person->finishScheduled();
    if (options.window) ce::sched::sleep(ce::sched::kForeverMs);  // until the person closes it
  }
  return status;
}

int run(int argc, char** argv) {
  Options options;
  if (std::optional<int> status = parseCommandLine(argc, argv, options)) return *status;
  sc::Script script;
  std::string error;
  if (!loadScenario(options, script, error)) return fail(error);

  // Before anything is written: no file of the run may be written over by another.
  const RunFiles runFiles(options);
  if (error = outputCollision(runFiles, script, options); !error.empty()) return fail(error);
  // Held before any file is written, so a run refused it writes nothing.
  PoweredDevice device;
  if (!device.state.prepare(options.state, error)) return fail(error);
  if (!makeOutputFolder(options.out, error)) return fail(error);
  SessionRecorder recorder;
  if (options.record &&
      !startRecording(options, runFiles.savedState(), std::vector<std::string>(argv, argv + argc),
                      recorder, error))
    return fail(error);

  TraceWatch traceWatch(TraceWatch::expectedIn(script));  // before the device's first line
  if (!powerOn(options, device, error)) return powerOffAfter(device, fail(error));
  Controller controller;
  Session session(device.state.path(), options.out, controller, traceWatch);
  connectSession(session, options, runFiles, recorder);
  RunEnding ending{device, recorder, nullptr, nullptr};
  endOnStops(ending, session);
  if (!openWindows(ending, session, script, options, error)) return ending.end(fail(error));
  return ending.end(runLines(session, script, options, ending.person.get()));
}

}  // namespace

int main(int argc, char** argv) {
  holdStopSignals();
  leaveProcess(run(argc, argv));
}
