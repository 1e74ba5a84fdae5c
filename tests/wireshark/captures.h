// The captures cesim wrote for these tests (the fixture wireshark_captures runs it): one
// folder per scenario under WIRESHARK_CAPTURES, with trace.txt, usb.pcap and, for the
// demo, report.md.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cesim_results.h"
#include "tshark_decode.h"

namespace wstest {

inline std::filesystem::path captureFolder(const std::string& scenario) {
  return std::filesystem::path(WIRESHARK_CAPTURES) / scenario;
}

// A scenario's run as the tests read it: its trace, and tshark's decode of its capture.
struct ScenarioRun {
  Trace trace;
  Decode decode;
  std::string report;  // report.md, empty when the scenario wrote none
};

// Fails the test when the run's files are missing or tshark failed on them.
inline void loadRun(const std::string& scenario, ScenarioRun& run) {
  const auto folder = captureFolder(scenario);
  ASSERT_TRUE(std::filesystem::exists(folder / "usb.pcap"))
      << folder << " holds no capture: the ctest fixture wireshark_captures writes it";
  std::string error;
  ASSERT_TRUE(readTrace(folder / "trace.txt", run.trace, error)) << error;
  if (std::filesystem::exists(folder / "report.md")) run.report = readText(folder / "report.md");
  run.decode = decodeCapture(folder / "usb.pcap");
  ASSERT_EQ(run.decode.status, 0) << run.decode.errors;
  ASSERT_EQ(run.decode.luaErrors(), "");
}

}  // namespace wstest
