// cesim: boots an emulated device, runs a scenario on it and reports how it went.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <ce/input_queue.h>
#include <ce/scheduler.h>

#include "lines/trace_watch.h"
#include "machine/device_power.h"
#include "machine/stop_signals.h"
#include "options.h"
#include "output_paths.h"
#include "person/console.h"
#include "person/desktop_window.h"
#include "person/recording_start.h"
#include "person/session_recorder.h"
#include "person/window_person.h"
#include "runner.h"
#include "script/scenario_file.h"
#include "script/scenario_parser.h"
#include "script/script_check.h"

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

int run(int argc, char** argv) {
  Options options;
  std::string error;
  if (!parseOptions(std::vector<std::string>(argv + 1, argv + argc), CE_IMAGE_DIR, options,
                    error)) {
    return fail(error + "\n" + kUsage);
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }

  sc::Script script;
  if (options.scenario) {
    std::string text;
    if (!readScenario(*options.scenario, text, error)) return fail(error);
    std::string fileName = *options.scenario == "-" ? "stdin" : *options.scenario;
    if (!sc::parse(text, fileName, script, error)) return fail(error);
    error = checkScript(script, options.width, options.height);
    if (!error.empty()) return fail(error);
  }

  // Before anything is written: no file of the run may be written over by another.
  const RunFiles runFiles(options);
  if (error = runFiles.collision(); !error.empty()) return fail(error);
  if (error = checkLineOutputs(script, runFiles, options.out); !error.empty()) return fail(error);

  // Held before any file is written, so a run refused it writes nothing.
  PoweredDevice device;
  if (!device.state.prepare(options.state, error)) return fail(error);

  std::error_code ec;
  if (!options.out.empty() && !std::filesystem::is_directory(options.out, ec) &&
      !std::filesystem::create_directories(options.out, ec)) {
    return fail("cesim: cannot create the output folder " + options.out.string() + ": " +
                ec.message());
  }

  SessionRecorder recorder;
  if (options.record &&
      !startRecording(options, runFiles.savedState(), std::vector<std::string>(argv, argv + argc),
                      recorder, error))
    return fail(error);

  TraceWatch traceWatch(TraceWatch::expectedIn(script));  // before the device's first line
  if (!powerOn(options, device, error)) return powerOffAfter(device, fail(error));
  Controller controller;
  Session session(device.state.path(), options.out, controller, traceWatch);
  if (options.record) session.recorder = &recorder;
  session.runFiles = &runFiles;
  if (options.scenario && *options.scenario != "-")
    session.scenarioDir = std::filesystem::path(*options.scenario).parent_path();
  std::unique_ptr<WindowPerson> person;
  std::unique_ptr<DesktopWindow> desktop;
  auto end = [&](int status) {
    if (std::string problem; !recorder.good(problem)) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      if (status == kExitOk) status = kExitExpectFailed;
    }
    if (person && person->strayed() && status == kExitOk) status = kExitExpectFailed;
    return powerOffAfter(device, status);
  };
  // A thread that never gives the processor back, or a deadlock: what was recorded is kept.
  ce::sched::onStop([&](const std::string& why) {
    std::fprintf(stderr, "cesim: the device stopped: %s", why.c_str());
    leaveProcess(end(ce::sched::kStoppedStatus));
  });
  onStopSignal([&](int signal) {
    const std::string where = session.position.get();
    std::fprintf(stderr, "cesim: stopped by %s%s\n", stopSignalName(signal),
                 where.empty() ? "" : (" at " + where).c_str());
    leaveProcess(end(128 + signal));
  });
  onLibraryExit([&](int status) {
    std::fprintf(stderr,
                 "cesim: the window was lost to the desktop (its message above): the device is "
                 "off, its trace, capture and recording kept\n");
    leaveProcess(end(status));
  });

  // The window's person: of the live window, or of a recorded session's window lines. The
  // window closed ends the session, with the scenario's status once it has run.
  if (options.window || windowLinesIn(script, false)) {
    person = std::make_unique<WindowPerson>(session, [&] {
      int status = session.scenarioStatus;
      if (session.scenarioRunning) {
        std::fprintf(stderr, "cesim: the window was closed at %s, before the scenario's end\n",
                     session.position.get().c_str());
        status = kExitWindowClosed;
      }
      if (desktop) desktop->close();
      leaveProcess(end(status));
    });
    if (options.window || windowLinesIn(script, true)) person->open();
    person->schedule(script);
  }
  if (options.window) {
    desktop = std::make_unique<DesktopWindow>(session, *person);
    if (!desktop->open(error)) return end(fail(error));
  }

  int status = runScenario(session, script);
  if (!session.quit) {
    // The console follows a scenario that failed too, to look around; the failure stays.
    if (options.console) {
      const int console = runConsole(session, options.width, options.height, stdin);
      if (status == kExitOk) status = console;
    } else if (person) {
      person->finishScheduled();
      if (options.window) ce::sched::sleep(ce::sched::kForeverMs);  // until the person closes it
    }
  }
  return end(status);
}

}  // namespace

int main(int argc, char** argv) {
  holdStopSignals();
  leaveProcess(run(argc, argv));
}
