// Device time as scenarios meet it: across the tick count's wrap after 2^32 ms, and a
// hand-written `at` on a whole second.
#include <gtest/gtest.h>

#include <string>

#include "cesim_process.h"

namespace ce::cesim::test {
namespace {

using CesimTime = CesimTest;

// 2^32 ms is 4294967.296 s: the shell's clock and its message loop keep going past it.
TEST_F(CesimTime, TheDeviceRunsOnPastTheTickCountsWrap) {
  Result run = scenario("at 4294950.500000 print early\nwait 20000\nprint after the wrap\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "early\nafter the wrap\n");
}

// The shell's timers fall due on whole seconds: the line comes in before them.
TEST_F(CesimTime, AHandWrittenAtOnAWholeSecondComesInAtItsTime) {
  Result run = scenario("at 5.000000 print hello\nat 6.000000 print again\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "hello\nagain\n");
}

// The calibration table section of a report: everything from its heading to the picture.
std::string tableOf(const std::string& report) {
  const size_t start = report.find("## The linearization table");
  const size_t end = report.find("![", start);
  EXPECT_NE(start, std::string::npos) << report;
  return report.substr(start, end - start);
}

TEST_F(CesimTime, ACalibrationAcrossTheTickWrapGivesTheSameTable) {
  const std::string wrapping = readFile(CESIM_WRAP_SCENARIO);
  const size_t at = wrapping.find("\nat ");
  ASSERT_NE(at, std::string::npos);
  const std::string withoutTheWrap =
      wrapping.substr(0, at + 1) + wrapping.substr(wrapping.find('\n', at + 1) + 1);

  Result across = cesim({"--no-taskbar", "--out", "across", CESIM_WRAP_SCENARIO});
  ASSERT_EQ(across.status, 0) << across.err;
  Result before = scenario(withoutTheWrap, {"--no-taskbar", "--out", "before"});
  ASSERT_EQ(before.status, 0) << before.err;
  const std::string table = tableOf(readFile(path("across/report.md")));
  EXPECT_EQ(table, tableOf(readFile(path("before/report.md"))));
  std::printf("Across the wrap:\n%s\nWithout it:\n%s", table.c_str(),
              tableOf(readFile(path("before/report.md"))).c_str());
}

}  // namespace
}  // namespace ce::cesim::test
