// cesim: boots an emulated device, runs a scenario on it and reports how it went.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <ce/scheduler.h>

#include "desktop_window.h"
#include "device_power.h"
#include "options.h"
#include "runner.h"
#include "scenario_file.h"
#include "scenario_parser.h"
#include "script_check.h"
#include "trace_watch.h"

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

  std::error_code ec;
  if (!options.out.empty() && !std::filesystem::is_directory(options.out, ec) &&
      !std::filesystem::create_directories(options.out, ec)) {
    return fail("cesim: cannot create the output folder " + options.out.string() + ": " +
                ec.message());
  }

  TraceWatch traceWatch(TraceWatch::expectedIn(script));  // before the device's first line
  PoweredDevice device;
  if (!powerOn(options, device, error)) return powerOffAfter(device, fail(error));
  // A thread that never gives the processor back, or a deadlock: what was recorded is kept.
  ce::sched::onStop([&device](const std::string& why) {
    std::fprintf(stderr, "cesim: the device stopped: %s", why.c_str());
    leave(powerOffAfter(device, ce::sched::kStoppedStatus));
  });
  Controller controller;
  Session session{device.state.path(), options.out, controller, PanelChoice{}, {}, traceWatch};
  auto scenario = [&] { return runScenario(session, script); };
  int status = kExitOk;
  if (options.window) {
    bool opened = false;
    status = runDesktopWindow(controller, scenario, error, opened);
    if (!opened) return powerOffAfter(device, fail(error));
  } else {
    status = scenario();
  }
  return powerOffAfter(device, status);
}

}  // namespace

int main(int argc, char** argv) {
  leave(run(argc, argv));
}
