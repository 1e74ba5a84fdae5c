// cesim: boots an emulated device, runs a scenario on it and reports how it went.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <ce/scheduler.h>

#include "person/console.h"
#include "person/desktop_window.h"
#include "machine/device_power.h"
#include "options.h"
#include "output_paths.h"
#include "runner.h"
#include "script/scenario_file.h"
#include "script/scenario_parser.h"
#include "script/script_check.h"
#include "person/session_recorder.h"
#include "machine/stop_signals.h"
#include "lines/trace_watch.h"

namespace {

using namespace ce::cesim;

// Leave without running static destructors: programs and driver threads of the device may
// still run, and the device simply loses power.
[[noreturn]] void leave(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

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

// How a recording was made, and the options its replay needs: the device's own.
std::string commandLine(int argc, char** argv) {
  std::string line = "cesim";
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  return line;
}

std::string replayCommand(const Options& options) {
  std::string line = "cesim --image " + options.image.string();
  if (options.width != 640 || options.height != 480)
    line += " --screen " + std::to_string(options.width) + "x" + std::to_string(options.height);
  if (!options.taskbar) line += " --no-taskbar";
  if (options.state) line += " --state " + options.state->string();
  return line + " " + options.record->string() + "   (add expect lines to make it a test)";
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

  ce::scenario::Script script;
  if (options.scenario) {
    std::string text;
    if (!readScenario(*options.scenario, text, error)) return fail(error);
    std::string fileName = *options.scenario == "-" ? "stdin" : *options.scenario;
    if (!ce::scenario::parse(text, fileName, script, error)) return fail(error);
    error = checkScript(script, options.width, options.height);
    if (!error.empty()) return fail(error);
  }

  // Before anything is written: no file of the run may be written over by another.
  const RunFiles runFiles(options);
  if (error = runFiles.collision(); !error.empty()) return fail(error);
  if (error = checkLineOutputs(script, runFiles, options.out); !error.empty()) return fail(error);

  std::error_code ec;
  if (!options.out.empty() && !std::filesystem::is_directory(options.out, ec) &&
      !std::filesystem::create_directories(options.out, ec)) {
    return fail("cesim: cannot create the output folder " + options.out.string() + ": " +
                ec.message());
  }

  // Held before any file is written, so a run refused it writes nothing.
  PoweredDevice device;
  if (!device.state.prepare(options.state, error)) return fail(error);

  SessionRecorder recorder;
  if (options.record &&
      !recorder.open(*options.record, commandLine(argc, argv), replayCommand(options), error))
    return fail(error);

  TraceWatch traceWatch(TraceWatch::expectedIn(script));  // before the device's first line
  if (!powerOn(options, device, error)) return powerOffAfter(device, fail(error));
  Controller controller;
  Session session(device.state.path(), options.out, controller, traceWatch);
  if (options.record) session.recorder = &recorder;
  session.runFiles = &runFiles;
  auto end = [&](int status) {
    if (std::string problem; !recorder.good(problem)) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      if (status == kExitOk) status = kExitExpectFailed;
    }
    return powerOffAfter(device, status);
  };
  // A thread that never gives the processor back, or a deadlock: what was recorded is kept.
  ce::sched::onStop([&](const std::string& why) {
    std::fprintf(stderr, "cesim: the device stopped: %s", why.c_str());
    leave(end(ce::sched::kStoppedStatus));
  });
  onStopSignal([&](int signal) {
    const std::string where = session.position.get();
    std::fprintf(stderr, "cesim: stopped by %s%s\n", stopSignalName(signal),
                 where.empty() ? "" : (" at " + where).c_str());
    leave(end(128 + signal));
  });

  std::atomic<bool> inScenario = true;
  auto work = [&] {
    int status = runScenario(session, script);
    inScenario = false;
    // The console follows a scenario that failed too, to look around; the failure stays.
    if (options.console) {
      const int console = runConsole(session, options.width, options.height, stdin);
      if (status == kExitOk) status = console;
    }
    return status;
  };
  int status = kExitOk;
  if (options.window) {
    bool opened = false;
    status = runDesktopWindow(session, {work, options.console, [&] { return inScenario.load(); }},
                              error, opened);
    if (!opened) return end(fail(error));
  } else {
    status = work();
  }
  return end(status);
}

}  // namespace

int main(int argc, char** argv) {
  holdStopSignals();
  leave(run(argc, argv));
}
