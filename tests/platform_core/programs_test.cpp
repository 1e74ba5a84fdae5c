/*
 * Runs programs from the image folder and checks their exit code, their debug output and the
 * errors for those that cannot start. runProgram() fills a Program, which waitProgram() then waits
 * on for the exit code. The clock speed, the exit observer and the trace are process-wide, so the
 * tests restore, guard or clear them.
 */
#include <ce/clock.h>
#include <ce/image.h>
#include <ce/trace.h>
#include <gtest/gtest.h>

#include <atomic>

namespace {

class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    ce::image::setRoot(PLATFORM_CORE_IMAGE);
    ce::clock::setSpeed(100);
  }
  void TearDown() override { ce::clock::setSpeed(1); }
};

TEST_F(Programs, EachStartHasFreshGlobalsAndItsOwnPath) {
  // The observer is not removed, so it is registered once per process and touches static data
  // alone. The check compares a difference because the count survives a repeated run.
  static std::atomic<int> ended{0};
  static bool observing = false;
  if (!observing) ce::image::onProgramExit([](uint32_t, int) { ++ended; });
  observing = true;
  int endedBefore = ended;
  ce::trace::clear();
  for (int run = 0; run < 2; ++run) {
    ce::image::Program program;
    std::string error;
    ASSERT_TRUE(ce::image::runProgram(u"\\programs\\TINY.EXE", program, error)) << error;
    int exitCode = 0;
    ASSERT_TRUE(ce::image::waitProgram(program, 60000, exitCode));
    EXPECT_EQ(exitCode, 41);
    EXPECT_FALSE(ce::image::programRunning(program));
  }
  // The observer must have run by the time waitProgram() returns, as nothing else is waited for
  // here.
  EXPECT_EQ(ended - endedBefore, 2);
  int lines = 0;
  for (const auto& line : ce::trace::lines()) {
    if (line.kind != "debug") continue;
    EXPECT_EQ(line.text,
              "Tiny: starts=1 constructed=1 path=\\programs\\TINY.EXE thread=\\programs\\TINY.EXE "
              "own=1 show=5");
    ++lines;
  }
  EXPECT_EQ(lines, 2);
}

TEST_F(Programs, AMissingProgramOrWinMainIsReported) {
  ce::image::Program program;
  std::string error;
  EXPECT_FALSE(ce::image::runProgram(u"\\Programs\\Absent.exe", program, error));
  EXPECT_NE(error.find("Absent.exe"), std::string::npos);
  error.clear();
  // This file is a driver, so the error has to name the entry point it lacks.
  EXPECT_FALSE(ce::image::runProgram(u"\\Drivers\\TSTDRV.dll", program, error));
  EXPECT_NE(error.find("WinMain"), std::string::npos) << error;
}

TEST_F(Programs, ThreadsOutsideAProgramHaveNoProgramPath) {
  WCHAR path[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetModuleHandleW(nullptr), nullptr);
}

}  // namespace
