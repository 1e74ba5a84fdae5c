// What a user sees when the device cannot go on: a line waiting for what can never come
// names every thread and what it waits on; a thread that never gives the processor back
// stops cesim with status 3, the trace kept.
#include "cesim_process.h"

namespace ce::cesim::test {
namespace {

using CesimDeviceStops = CesimTest;

TEST_F(CesimDeviceStops, AWaitForWhatCanNeverComeNamesEveryThreadAndWhatItWaitsOn) {
  write("s.cesim", "run \\Programs\\Deadlock.exe\nwait-for Never 60000\n");
  const Result run =
      cesim({"--no-taskbar", "--image", CESIM_TEST_PROGRAMS_IMAGE, "--trace", "t.txt", "s.cesim"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(
      run.err.rfind("s.cesim:2: expected the window \"Never\" to come within 60000 ms, found ", 0),
      0u)
      << run.err;
  EXPECT_NE(run.err.find("; nothing on the device can change any more: every device thread waits "
                         "for what no thread will do (a deadlock):\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("\"Deadlock.exe\" (priority 3): blocked in WaitForMultipleObjects"),
            std::string::npos)
      << run.err;
  size_t sections = 0;
  for (size_t at = run.err.find("blocked in EnterCriticalSection"); at != std::string::npos;
       at = run.err.find("blocked in EnterCriticalSection", at + 1))
    ++sections;
  EXPECT_EQ(sections, 2u) << run.err;
  // It said so at once, not after the line's 60 s of device time.
  EXPECT_EQ(readFile(path("t.txt")).find("\t6"), std::string::npos) << readFile(path("t.txt"));
}

TEST_F(CesimDeviceStops, AThreadThatNeverGivesTheProcessorBackStopsTheDeviceWithStatus3) {
  write("s.cesim", "wait 10\nrun \\Programs\\Spinner.exe\nwait 10\n");
  const Result run = cesim({"--image", CESIM_TEST_PROGRAMS_IMAGE, "--trace", "t.txt", "s.cesim"},
                           120, "export CE_TEST_RUNAWAY_SECONDS=1;");
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(run.err.rfind("cesim: the device stopped: runaway: the device thread ", 0), 0u)
      << run.err;
  EXPECT_NE(run.err.find("\"Spinner.exe\" held the processor for 1 s without a platform call, "
                         "computing; its last platform call was GetTickCount\n"),
            std::string::npos)
      << run.err;
  // The trace is written up to the stop.
  EXPECT_NE(readFile(path("t.txt")).find("s.cesim:2: run \\Programs\\Spinner.exe"),
            std::string::npos);
}

}  // namespace
}  // namespace ce::cesim::test
