// cesim as its users run it: exit statuses and messages, the state folder, the trace lines
// of its own making and the capture.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "cesim_process.h"

namespace ce::cesim::test {
namespace {

using CesimRun = CesimTest;

// A child that outlives its time is killed and named, so a hung test says which it was.
TEST(CesimProcess, AChildPastItsTimeIsKilledAndNamed) {
  static int pid = 0;
  // The sleep lasts far longer than the 0.2 s allowed below, so it cannot end by itself in time.
  pid = spawn("/bin/sleep", {"30"}, "/dev/null", "/dev/null");
  // The macro passes only when waitFor records exactly one non-fatal failure with this text, so
  // the failure of the inner wait is what makes this test succeed.
  EXPECT_NONFATAL_FAILURE(waitFor(pid, 0.2), "(/bin/sleep 30) after 0.2 s without an end");
}

TEST_F(CesimRun, ABadOptionExitsWith2AndTheUsage) {
  Result run = cesim({"--colour", "blue", "x.cesim"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cesim: unknown option \"--colour\""), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("usage: cesim"), std::string::npos) << run.err;
}

TEST_F(CesimRun, HelpExitsWith0) {
  Result run = cesim({"--help"});
  EXPECT_EQ(run.status, 0);
  // Help that was asked for goes to standard output, while the usage after a bad option goes to
  // standard error.
  EXPECT_EQ(run.out.rfind("usage: cesim", 0), 0u) << run.out;
}

TEST_F(CesimRun, ABadLineExitsWith2BeforeAnythingRuns) {
  // The first line is valid and would write a registry value; the second lacks its Y. As the whole
  // scenario is checked first, not even the valid line may leave a trace in the state folder.
  Result run = scenario("reg HKLM\\Software\\Early Value dword:1\ntouch 10\n",
                        {"--state", path("state").string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, path("s.cesim").string() + ":2: touch: expected Y\n");
  EXPECT_FALSE(std::filesystem::exists(path("state") / "registry.reg"));
}

// A scenario line that reads well by itself but does not suit the device, and the full message
// after the file and line number.
struct BadBeforeRun {
  const char* line;
  const char* message;
};

class CesimChecksBeforeRunning : public CesimTest,
                                 public testing::WithParamInterface<BadBeforeRun> {};

TEST_P(CesimChecksBeforeRunning, WhatOnlyTheDeviceKnows) {
  Result run = scenario(std::string("wait 1\n") + GetParam().line + "\n", {"--screen", "320x240"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, path("s.cesim").string() + ":2: " + GetParam().message + "\n");
}

// Pixels run from 0 to 319 across and 0 to 239 down, so 320 and 240 are the first values outside.
// The drag row has a good start and a bad end, so both ends must be checked, and the window row
// shows that a command nested in an "at" line is checked before its time comes.
INSTANTIATE_TEST_SUITE_P(
    Table, CesimChecksBeforeRunning,
    testing::Values(BadBeforeRun{"touch 320 10",
                                 "touch: expected a pixel inside the 320x240 screen, found 320,10"},
                    BadBeforeRun{"drag 0 0 10 240",
                                 "drag: expected a pixel inside the 320x240 screen, found 10,240"},
                    BadBeforeRun{"expect pixel 0 999 000000",
                                 "expect: expected a pixel inside the 320x240 screen, found 0,999"},
                    BadBeforeRun{
                        "at 1 window: move 400 10",
                        "window: expected a pixel inside the 320x240 screen, found 400,10"},
                    BadBeforeRun{"panel bumpy",
                                 "panel: expected a panel profile (ideal, typical, warped), "
                                 "found \"bumpy\""}));

TEST_F(CesimRun, AnUnknownFaultIsABadLine) {
  Result run = scenario("plug 7643 1 no-such-fault\n");
  EXPECT_EQ(run.status, 2);
  // Only the start of the message and the fault's name are fixed, which leaves the wording between
  // them free to change.
  EXPECT_EQ(run.err.rfind(path("s.cesim").string() + ":1: plug: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("no-such-fault"), std::string::npos) << run.err;
}

TEST_F(CesimRun, AFailedExpectExitsWith1NamingLineExpectedAndFound) {
  Result run = scenario("wait 1\nexpect window Nowhere\nexpect window Nowhere\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.err.rfind(path("s.cesim").string() + ":2: expected a window \"Nowhere\", found ", 0), 0u)
      << run.err;
}

TEST_F(CesimRun, ARunToTheEndWithEveryExpectHeldExitsWith0) {
  Result run = scenario(
      "reg HKLM\\Software\\T Name \"va lue\"\n"
      "expect reg HKLM\\Software\\T Name \"va lue\"\n"
      "expect no-window Nowhere\n");
  EXPECT_EQ(run.status, 0) << run.err;
  // A run that succeeds says nothing at all on standard error.
  EXPECT_EQ(run.err, "");
}

TEST_F(CesimRun, ScenarioFromStandardInputAndTraceToStandardOutput) {
  write("in.cesim", "wait 5\n");
  // After -c and its script the shell takes the next arguments as $0 and $1, here the folder and
  // the program, so neither path needs quoting inside the script. The exec puts cesim in the
  // shell's place, so the process waited for is cesim. The first "-" belongs to --trace, the
  // second is the scenario.
  std::vector<std::string> shell{"-c", "cd \"$0\" && exec \"$1\" --trace - - < in.cesim",
                                 dir_.string(), CESIM_PATH};
  int pid = spawn("/bin/sh", shell, path("o.txt"), path("e.txt"));
  EXPECT_EQ(waitFor(pid, 60), 0) << readFile(path("e.txt"));
  // A scenario without a file name is called stdin in the trace. The tabs part the time stamp, the
  // kind and the text.
  EXPECT_NE(readFile(path("o.txt")).find("\tscenario\tstdin:1: wait 5\n"), std::string::npos)
      << readFile(path("o.txt"));
}

TEST_F(CesimRun, AMissingImageOrScenarioOrABadStateFolderExitsWith2) {
  write("s.cesim", "wait 1\n");
  Result noImage = cesim({"--image", path("no-image").string(), "s.cesim"});
  EXPECT_EQ(noImage.status, 2);
  EXPECT_EQ(noImage.err, "cesim: no image folder " + path("no-image").string() + "\n");

  // Each says why it cannot be read.
  write("plain-file", "");
  std::filesystem::create_directories(path("folder.cesim"));
  write("locked.cesim", "wait 1\n");
  std::filesystem::permissions(path("locked.cesim"), std::filesystem::perms::none);
  struct Unreadable {
    std::string scenario;
    std::string why;
  };
  std::vector<Unreadable> unreadable = {
      {"missing.cesim", "No such file or directory"},
      {path("folder.cesim").string(), "it is a folder, not a scenario file"},
      {path("plain-file/s.cesim").string(), "Not a directory"},
  };
  // Root reads a file without permissions all the same.
  if (::access(path("locked.cesim").c_str(), R_OK) != 0)
    unreadable.push_back({path("locked.cesim").string(), "Permission denied"});
  for (const Unreadable& u : unreadable) {
    Result noScenario = cesim({u.scenario});
    EXPECT_EQ(noScenario.status, 2);
    EXPECT_EQ(noScenario.err,
              "cesim: cannot read the scenario " + u.scenario + ": " + u.why + "\n");
  }

  Result fileAsState = cesim({"--state", path("plain-file").string(), "s.cesim"});
  EXPECT_EQ(fileAsState.status, 2);
  EXPECT_NE(fileAsState.err.find("is not a readable, writable folder"), std::string::npos)
      << fileAsState.err;
}

TEST_F(CesimRun, AScenarioLargerThanTheLimitIsRefusedWithoutReadingItAll) {
  const std::string limit = "the limit of 4 MiB (4194304 bytes)";
  // 4 shifted left by 20 is 4194304, exactly the limit. The "#" makes it all one comment, so the
  // run has nothing to do and can end with 0.
  std::string longest(4u << 20, '#');  // one comment as long as a scenario may be
  write("longest.cesim", longest);
  Result atLimit = cesim({"longest.cesim"});
  EXPECT_EQ(atLimit.status, 0) << atLimit.err;

  // One newline makes 4194305 bytes, the smallest size that must be refused.
  write("over.cesim", longest + "\n");
  Result over = cesim({"over.cesim"});
  EXPECT_EQ(over.status, 2);
  EXPECT_EQ(over.err, "cesim: the scenario over.cesim is larger than " + limit + "\n");

  // /dev/zero never ends and states no size, so only counting while reading can stop here. A
  // reader that wanted the whole file first would run into the 60 seconds.
  Result endless = cesim({"/dev/zero"}, 60);
  EXPECT_EQ(endless.status, 2);
  EXPECT_EQ(endless.err, "cesim: the scenario /dev/zero is larger than " + limit + "\n");

  // The last argument is shell text run before cesim; it redirects the shell's own input, which
  // cesim inherits and reads through "-".
  Result endlessInput = cesim({"-"}, 60, "exec < /dev/zero;");
  EXPECT_EQ(endlessInput.status, 2);
  EXPECT_EQ(endlessInput.err,
            "cesim: the scenario from standard input is larger than " + limit + "\n");
}

TEST_F(CesimRun, TheRegistrySurvivesASecondRunOnTheSameState) {
  // The value is written as 2A and expected as 2a in the runs below, so the comparison must be on
  // the number and not on its spelling.
  std::string state = path("state").string();
  Result first =
      scenario("reg HKLM\\Software\\Kept Count dword:2A\n", {"--state", state}, "a.cesim");
  ASSERT_EQ(first.status, 0) << first.err;
  Result second =
      scenario("expect reg HKLM\\Software\\Kept Count dword:2a\n", {"--state", state}, "b.cesim");
  EXPECT_EQ(second.status, 0) << second.err;
  // Without the state folder the value is gone.
  Result fresh = scenario("expect reg HKLM\\Software\\Kept Count dword:2a\n", {}, "c.cesim");
  // The counter-check: with no state the same expect fails, so the second run can only have passed
  // through the saved registry.
  EXPECT_EQ(fresh.status, 1);
  EXPECT_NE(fresh.err.find("found no such key"), std::string::npos) << fresh.err;
}

TEST_F(CesimRun, TheControllersFlashSurvivesASecondRunOnTheSameState) {
  // The second byte of each command below equals the number of bytes after it: 0A for ten, 04 for
  // four.
  std::string state = path("state").string();
  // "SP" 10 1234, then "PL", as command reports through the driver's code 13.
  Result first = scenario(kDriverKeys +
                              "plug 7643 1\n"
                              "ioctl UTP1: 13 010A0153503130313233340D 1\n"
                              "wait 100\n"
                              "ioctl UTP1: 13 010401504C0D 1\n"
                              "wait 300\n"
                              "expect param 10 1234\n",
                          {"--state", state}, "a.cesim");
  ASSERT_EQ(first.status, 0) << first.err;
  // The driver keys are left out on purpose here: the state folder has to bring back the registry
  // as well as the flash, or the plug would find no driver.
  Result second = scenario("plug 7643 1\nexpect param 10 1234\n", {"--state", state}, "b.cesim");
  EXPECT_EQ(second.status, 0) << second.err;
  Result fresh = scenario("plug 7643 1\nexpect param 10 1234\n", {}, "c.cesim");
  EXPECT_EQ(fresh.status, 1);
  // Without the state both the parameter and the driver are gone. The message gives the value
  // found, 0000, and then the likelier cause, the missing client key.
  EXPECT_EQ(fresh.err, path("c.cesim").string() +
                           ":2: expected parameter 10 = 1234, found 0000: the plugged controller "
                           "7643/1 has no driver (no client key under "
                           "Drivers\\USB\\LoadClients\\7643_1\\Default\\Default: install the "
                           "driver with Ordane or usb-install before the plug)\n");
}

TEST_F(CesimRun, AHiveCutInTheMiddleOfALineIsRefusedAndLeftAsItWas) {
  std::string state = path("state").string();
  // The registry file has to exist with two values before it can be cut, so a failure here ends
  // the test at once.
  ASSERT_EQ(scenario("reg HKLM\\Software\\Cut First \"one\"\n"
                     "reg HKLM\\Software\\Cut Second \"two\"\n",
                     {"--state", state}, "a.cesim")
                .status,
            0);
  std::filesystem::path hive = path("state") / "registry.reg";
  std::string text = readFile(hive);
  size_t second = text.find("\"Second\"");
  ASSERT_NE(second, std::string::npos) << text;
  // Five characters from the opening quote leave "Seco, a name without its closing quote.
  std::string cut = text.substr(0, second + 5);  // inside the value's name
  int line = 1 + static_cast<int>(std::count(cut.begin(), cut.end(), '\n'));
  // The temporary stream closes at the end of this statement, so the cut file is complete on disk
  // before the next run reads it.
  std::ofstream(hive, std::ios::binary | std::ios::trunc) << cut;

  Result run = scenario("reg HKLM\\Software\\Cut Third \"three\"\n", {"--state", state}, "b.cesim");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind(hive.string() + ":" + std::to_string(line) + ": ", 0), 0u) << run.err;
  // The file must stay as it was, byte for byte: a save with the third value would destroy what
  // could still be rescued by hand.
  EXPECT_EQ(readFile(hive), cut);
}

// The lines of one kind, without their time stamps.
std::vector<std::string> traceTexts(const std::string& trace, const std::string& kind) {
  std::vector<std::string> out;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    // The first tab ends the time stamp. A line without one is passed over.
    size_t tab = line.find('\t');
    // The tab after the kind belongs to the comparison, so a longer kind that merely begins with
    // the same letters does not match.
    if (tab != std::string::npos && line.compare(tab + 1, kind.size() + 1, kind + "\t") == 0) {
      // The two extra characters are the tabs on either side of the kind. In "12", tab, "ioctl",
      // tab, "UTP1" the first tab is at 2, so the text starts at 2 + 5 + 2 = 9.
      out.push_back(line.substr(tab + kind.size() + 2));
    }
  }
  return out;
}

TEST_F(CesimRun, TheIoctlLineTracesCallResultBytesOutputAndError) {
  Result run = scenario(kDriverKeys +
                            "plug 7643 1\n"
                            "ioctl UTP1: 3 07 1\n"  // set rotation: one byte out
                            "ioctl UTP1: 7 - 4\n"   // get rotation into a longer buffer
                            "ioctl UTP1: 2 - 4\n"   // no such code: the count is left alone
                            "ioctl UTP9: 7 - 1\n"   // no such device
                            "expect reg " +
                            kKey + " Rotation dword:7\n",
                        {"--trace", "trace.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> ioctl = traceTexts(readFile(path("trace.txt")), "ioctl");
  // This has to stop the test, since the checks below index four entries.
  ASSERT_EQ(ioctl.size(), 4u);
  EXPECT_EQ(ioctl[0], "UTP1: code=3 in=07 ret=1 bytes=1 out=01 error=0");
  // One byte was returned into a buffer of four. The trace shows the whole buffer, with the other
  // three still zero.
  EXPECT_EQ(ioctl[1], "UTP1: code=7 in= ret=1 bytes=1 out=07000000 error=0");
  // 87 is ERROR_INVALID_PARAMETER. "untouched" sets a count the driver never wrote apart from a
  // count of 0.
  EXPECT_EQ(ioctl[2], "UTP1: code=2 in= ret=0 bytes=untouched out=00000000 error=87");
  // The open failed, so there is no call to trace. The error number is left open here.
  EXPECT_EQ(ioctl[3].rfind("UTP9: open failed error=", 0), 0u) << ioctl[3];
}

TEST_F(CesimRun, TheCaptureHoldsTheControlTransfersForTshark) {
  // The test needs an outside program, so a machine without it skips the test and does not fail.
  if (std::system("command -v tshark >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tshark";
  // Plugging brings the enumeration into the capture.
  Result run = scenario(kDriverKeys + "plug 7643 1\ntouch 100 100\nunplug\n",
                        {"--pcap", path("usb.pcap").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  int pid = spawn("/bin/sh", {"-c", "exec tshark -r \"$0\"", path("usb.pcap").string()},
                  path("tshark.txt"), path("tshark-err.txt"));
  ASSERT_EQ(waitFor(pid, 60), 0) << readFile(path("tshark-err.txt"));
  std::string summary = readFile(path("tshark.txt"));
  // The stack's enumeration and the HID class requests of the settings push.
  for (const char* transfer :
       {"GET DESCRIPTOR Request DEVICE", "GET DESCRIPTOR Response DEVICE",
        "SET CONFIGURATION Request", "SET_REPORT Request", "GET_REPORT Response"}) {
    // The texts are tshark's own summary wording. Each must occur somewhere; their order is not
    // checked.
    EXPECT_NE(summary.find(transfer), std::string::npos) << transfer << "\n" << summary;
  }
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Stepping on by one character also counts overlapping matches: "aa" occurs twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A trace or capture that could not be written fails a run that otherwise went well (1),
// said once at the end, naming the file, after the scenario's own message if it had one.
struct LostOutput {
  const char* scenario;
  int status;
  const char* scenarioMessage;  // after "<file>:", empty for none
};

class CesimLosesOutput : public CesimTest, public testing::WithParamInterface<LostOutput> {};

TEST_P(CesimLosesOutput, WhenTheTraceAndTheCaptureCannotBeWritten) {
  // /dev/full can be opened but refuses writes for lack of space, so the loss shows up while
  // writing and not at the start. Both options may name it, although two outputs in one ordinary
  // file are refused.
  Result run = scenario(kDriverKeys + "plug 7643 1\n" + GetParam().scenario,
                        {"--trace", "/dev/full", "--pcap", "/dev/full"});
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  const std::string trace = "cesim: cannot write the trace /dev/full: No space left on device";
  const std::string capture = "cesim: cannot write the capture /dev/full: No space left on device";
  EXPECT_EQ(occurrences(run.err, trace), 1u) << run.err;
  EXPECT_EQ(occurrences(run.err, capture), 1u) << run.err;
  // An empty message has the terminating zero as its first character and chooses the other branch.
  if (*GetParam().scenarioMessage) {
    // The scenario's own message must come first, with those about the lost files behind it.
    EXPECT_EQ(run.err.rfind(path("s.cesim").string() + ":" + GetParam().scenarioMessage, 0), 0u)
        << run.err;
  } else {
    // With nothing wrong in the scenario, its file may not be named at all.
    EXPECT_EQ(run.err.find("s.cesim"), std::string::npos) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CesimLosesOutput,
    testing::Values(LostOutput{"touch 10 10\n", 1, ""},
                    LostOutput{"expect window Nowhere\n", 1,
                               "9: expected a window \"Nowhere\", found "},
                    LostOutput{"run \\Storage Card\\nothing.exe\n", 2,
                               "9: run: \\Storage Card\\nothing.exe: no such program"}));

TEST_F(CesimRun, ATraceAndACaptureThatFillTheDiskMidRunStopThereAndSaySoAtTheEnd) {
  std::string commands;  // each a SET_REPORT on the default pipe: the capture grows as the trace
  for (int i = 0; i < 24; ++i) commands += "ioctl UTP1: 13 010601475033380D 1\n";
  // The last expect must still hold after the trace file has stopped growing.
  write("s.cesim", kDriverKeys + "plug 7643 1\n" + commands + "expect trace code=13 in=01\n");
  // No file of the run may grow past 4 KB (8 blocks): a disk that fills up after the first lines.
  Result run =
      cesim({"--trace", "t.txt", "--pcap", "u.pcap", "s.cesim"}, 120, "trap '' XFSZ; ulimit -f 8;");
  EXPECT_EQ(run.status, 1) << run.err;
  // The shell ignores SIGXFSZ and cesim inherits that, so a write past the limit fails with "File
  // too large". Otherwise the signal would end the process before it could report anything.
  EXPECT_EQ(occurrences(run.err, "cesim: cannot write the trace t.txt: File too large"), 1u)
      << run.err;
  EXPECT_EQ(occurrences(run.err, "cesim: cannot write the capture u.pcap: File too large"), 1u)
      << run.err;
  // Two newlines mean two messages and no third, so the expect at the end did pass and status 1
  // comes from the lost outputs alone.
  EXPECT_EQ(occurrences(run.err, "\n"), 2u) << run.err;
  // What was written before the disk was full stays, and nothing after.
  std::string trace = readFile(path("t.txt"));
  EXPECT_NE(trace.find("\tscenario\ts.cesim:1: reg "), std::string::npos) << trace.substr(0, 400);
  EXPECT_EQ(trace.find("s.cesim:33: expect trace"), std::string::npos);
  // A pcap file header takes 24 bytes, so anything larger holds at least part of a packet.
  EXPECT_GT(std::filesystem::file_size(path("u.pcap")), 24u);
}

TEST_F(CesimRun, UsbInstallAndRunOfMissingModulesAreBadLines) {
  // The messages below list what the image does hold, so they change when its modules or programs
  // do.
  Result install = scenario("usb-install \\Storage Card\\nothing.dll\n");
  EXPECT_EQ(install.status, 2);
  EXPECT_EQ(install.err, path("s.cesim").string() +
                             ":1: no driver module \\Storage Card\\nothing.dll in the image; its "
                             "libraries are \\Storage Card\\Setup\\1\\TAVRIN1.dll, \\Storage "
                             "Card\\Setup\\2\\TAVRIN2.dll\n");
  Result program = scenario("run \\Storage Card\\nothing.exe\n");
  // The image is known before the run, so a missing program is a bad line with status 2 and not a
  // failure on the way.
  EXPECT_EQ(program.status, 2);
  EXPECT_EQ(program.err,
            path("s.cesim").string() +
                ":1: run: \\Storage Card\\nothing.exe: no such program in the image; its "
                "programs are \\Storage Card\\Setup\\Norvik.exe, \\Storage "
                "Card\\Setup\\Ordane.exe\n");
}

TEST_F(CesimRun, UsbInstallTracesTheDriversResult) {
  // The driver keys are not given beforehand, so the registry value at the end can only come from
  // the installation.
  Result run = scenario(
      "usb-install \\Storage Card\\Setup\\1\\TAVRIN1.dll\n"
      "expect trace \\Storage Card\\Setup\\1\\TAVRIN1.dll: USBInstallDriver returned 1\n"
      "expect reg " +
      kKey + " DLL \"\\Storage Card\\Setup\\1\\TAVRIN1.dll\"\n");
  EXPECT_EQ(run.status, 0) << run.err;
}

// A scenario whose lines are all well formed but which cannot hold when it runs.
struct RunTimeFailure {
  const char* scenario;
  const char* message;  // the start of the message after "<file>:"
};

class CesimFailsAtRunTime : public CesimTest, public testing::WithParamInterface<RunTimeFailure> {};

TEST_P(CesimFailsAtRunTime, WithStatus1NamingTheLine) {
  Result run = scenario(GetParam().scenario);
  EXPECT_EQ(run.status, 1);
  // Only the start of the message is compared, as several messages go on with whatever was found
  // in that run.
  std::string start = path("s.cesim").string() + ":" + GetParam().message;
  EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
}

// No driver keys go in front here, so the numbers count the row's own lines. Without them a
// plugged controller has no driver either, which is why the accuracy row waits in vain for pointer
// events at 32,24, the first grid point.
INSTANTIATE_TEST_SUITE_P(
    Table, CesimFailsAtRunTime,
    testing::Values(
        RunTimeFailure{"wait-for Nowhere 100\n",
                       "1: expected the window \"Nowhere\" to come within 100 ms, found "},
        RunTimeFailure{"wait-gone HHTaskBar 100\n",
                       "1: expected the window \"HHTaskBar\" to go within 100 ms, found "},
        RunTimeFailure{"plug 7643 1\nplug 7643 1\n",
                       "2: expected no controller plugged, found one (unplug first)"},
        RunTimeFailure{"unplug\n", "1: expected a plugged controller, found none"},
        RunTimeFailure{"expect param 0 0\n", "1: expected a plugged controller, found none"},
        RunTimeFailure{"expect accuracy max 1\n",
                       "1: expected an accuracy line before, found none"},
        RunTimeFailure{"plug 7643 1\ncalibrate\n",
                       "2: expected the Calibration window (click \"9 points Linearization\" in "
                       "Norvik first), found "},
        RunTimeFailure{"plug 7643 1\naccuracy 2\n",
                       "2: expected pointer events while the pen touched 32,24, found none"},
        RunTimeFailure{"expect msgbox Hello\n", "1: expected a message box \"Hello\", found none"},
        // The file named once, then why.
        RunTimeFailure{"shot missing/x.png\n",
                       "1: cannot write missing/x.png: No such file or directory\n"},
        RunTimeFailure{"expect pixel 0 0 123456\n", "1: expected the colour 123456, found "},
        RunTimeFailure{
            "expect reg HKLM\\Software Missing dword:0\n",
            "1: expected HKEY_LOCAL_MACHINE\\Software Missing = dword:0, found no such "}));

TEST_F(CesimRun, ClickWithoutSuchAButtonExitsWith1) {
  Result run = scenario("click Nothing Like It\n");
  // Which buttons are visible is known only while running, so this gives status 1, unlike a pixel
  // outside the screen.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind(path("s.cesim").string() +
                              ":1: expected a visible button \"Nothing Like It\", found ",
                          0),
            0u)
      << run.err;
}

TEST_F(CesimRun, PenLinesNeedAPluggedController) {
  Result run = scenario("touch 1 1\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, path("s.cesim").string() +
                         ":1: expected a plugged controller for the pen (click and key need "
                         "none)\n");
}

TEST_F(CesimRun, ExpectTraceDoesNotMatchTheScenariosOwnLines) {
  // Scenario lines are traced too, and this one contains the very text it looks for. If they
  // counted, an expect like this could never fail.
  Result run = scenario("expect trace not-in-any-trace-line\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, path("s.cesim").string() +
                         ":1: expected a trace line containing \"not-in-any-trace-line\", "
                         "found none\n");
}

TEST_F(CesimRun, ATouchBecomesPointerEventsThroughTheDriver) {
  // In mouse_event, 0x8000 marks an absolute position, 0x0002 the left button going down and
  // 0x0004 going up. One touch therefore has to give both 0x8002 and 0x8004.
  Result run = scenario(kDriverKeys +
                            "plug 7643 1\ntouch 320 240\n"
                            "expect trace mouse_event 0x8002\n"
                            "expect trace mouse_event 0x8004\n",
                        {"--trace", "trace.txt"});
  EXPECT_EQ(run.status, 0) << run.err << readFile(path("trace.txt"));
}

TEST_F(CesimRun, PressHoldsThePenDownUntilRelease) {
  // There is no release in this scenario, so the pen is still down when it ends.
  Result run = scenario(kDriverKeys +
                            "plug 7643 1\n"
                            "press 100 200\n"
                            "wait 300\n"
                            "expect trace mouse_event 0x8002\n",
                        {"--trace", "trace.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> held = traceTexts(readFile(path("trace.txt")), "pointer");
  // Reports in contact while held, and no lift.
  EXPECT_FALSE(held.empty());
  // The check for events above is needed, since this loop would pass on an empty list.
  for (const std::string& event : held) EXPECT_EQ(event.find("0x8004"), std::string::npos);

  // The same press with a release is the counterpart: it shows that the lift does get traced when
  // there is one.
  run = scenario(kDriverKeys +
                 "plug 7643 1\npress 100 200\nwait 50\nrelease\n"
                 "expect trace mouse_event 0x8004\n");
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(CesimRun, AccuracyReportsEveryPointAndTheSummary) {
  // The limit of 1000 is wide on purpose; the expect only has to find a measurement to judge.
  Result run = scenario(kDriverKeys +
                            "panel ideal\nplug 7643 1\naccuracy 3\n"
                            "expect accuracy max 1000\n",
                        {"--trace", "trace.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("accuracy 3x3: mean ", 0), 0u) << run.out;
  std::vector<std::string> accuracy = traceTexts(readFile(path("trace.txt")), "accuracy");
  // Nine points and one summary line.
  ASSERT_EQ(accuracy.size(), 10u);
  // Grid points from 5 % to 95 % of 640 x 480, row by row.
  EXPECT_EQ(accuracy[0].rfind("pen 32,24 landed ", 0), 0u) << accuracy[0];
  // Index 4 is the second point of the second row, 1 x 3 + 1, and so the middle of the screen.
  EXPECT_EQ(accuracy[4].rfind("pen 320,240 landed ", 0), 0u) << accuracy[4];
  EXPECT_EQ(accuracy[8].rfind("pen 608,456 landed ", 0), 0u) << accuracy[8];
  EXPECT_EQ(accuracy[9].rfind("3x3 mean=", 0), 0u) << accuracy[9];
}

// A grid measured with given windows on the screen, and what cesim must say about the touches they
// took.
struct GridOnWindows {
  const char* name;
  std::string setup;              // before the grid
  std::vector<std::string> args;  // cesim's options
  std::string said;               // after the figures, on standard output
};

// GoogleTest finds this overload by the type's namespace and prints the name in place of the raw
// bytes of the structure.
void PrintTo(const GridOnWindows& g, std::ostream* os) {
  *os << g.name;
}

class CesimAccuracyOnWindows : public CesimTest,
                               public testing::WithParamInterface<GridOnWindows> {};

// The grid's touches work the windows they land on; the line says which and how many, and
// the trace and the report keep it.
TEST_P(CesimAccuracyOnWindows, SaysWhichWindowsAndButtonsTheGridPressed) {
  // The parameter is shared and constant, so the trace option is added to a copy.
  std::vector<std::string> args = GetParam().args;
  args.insert(args.end(), {"--trace", "t.txt"});
  Result run = scenario(
      kDriverKeys + "panel ideal\nplug 7643 1\n" + GetParam().setup + "accuracy 9\nreport r.md\n",
      args);
  ASSERT_EQ(run.status, 0) << run.err;
  const size_t figures = run.out.find("accuracy 9x9: mean ");
  ASSERT_NE(figures, std::string::npos) << run.out;
  // The text must follow directly on the line with the figures. Only as many characters as
  // expected are compared, so other output may come after it.
  EXPECT_EQ(run.out.substr(run.out.find('\n', figures) + 1, GetParam().said.size()),
            GetParam().said);
  const std::string first = GetParam().said.substr(0, GetParam().said.find('\n'));
  // "accuracy 9x9: " is 14 characters long. Without it the first line starts at the count of
  // touches, which the trace and the report each put behind an opening of their own.
  EXPECT_NE(readFile(path("t.txt")).find("\taccuracy\t9x9 " + first.substr(14)), std::string::npos);
  EXPECT_NE(readFile(path("r.md")).find("In measurement 1, " + first.substr(14)),
            std::string::npos);
}

// The counts per window add up to the total in the first line: 4 + 61 = 65 and 1 + 1 = 2, out of 9
// x 9 = 81 touches. A moved window or another grid size changes them all.
INSTANTIATE_TEST_SUITE_P(
    Table, CesimAccuracyOnWindows,
    testing::Values(
        // "Free Draw" pressed, the drawing window under most of the grid, then its "Quit".
        GridOnWindows{"NorviksDialogAndFreeDraw",
                      "run \"\\Storage Card\\Setup\\Norvik.exe\"\n",
                      {},
                      "accuracy 9x9: 65 of the 81 touches landed on windows, which may have acted "
                      "on them:\n"
                      "  4 on \"Norvik\" (#32770), 1 of them on its button \"Free Draw\"\n"
                      "  61 on \"FreeDraw\" (FreeDraw), 1 of them on its button \"Quit\"\n"},
        // On a screen 400 high the bottom row presses Start; the menu takes the next touch.
        GridOnWindows{"TheStartButton",
                      "",
                      {"--screen", "640x400"},
                      "accuracy 9x9: 2 of the 81 touches landed on windows, which may have acted "
                      "on them:\n"
                      "  1 on \"\" (HHTaskBar), 1 of them on its button \"Start\"\n"
                      "  1 on \"\" (StartMenu)\n"}),
    [](const testing::TestParamInfo<GridOnWindows>& info) { return std::string(info.param.name); });

TEST_F(CesimRun, AShotIsWrittenRelativeToTheCurrentFolder) {
  // Unlike the folder given with --out, a folder inside a shot's own path is not created.
  Result run = scenario("shot shots/screen.png\n");
  EXPECT_EQ(run.status, 1);  // the folder does not exist yet
  std::filesystem::create_directory(path("shots"));
  run = scenario("shot shots/screen.png\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(path("shots/screen.png")).substr(1, 3), "PNG");
}

// Options that make two outputs, or an output and the scenario, meet in one file, and the whole
// message they must cause.
struct Overwrite {
  const char* name;
  std::vector<std::string> args;  // run in the test's folder, which holds a.cesim and y.bin
  std::string message;
};

void PrintTo(const Overwrite& o, std::ostream* os) {
  *os << o.name;
}

class CesimRefusesToOverwrite : public CesimTest, public testing::WithParamInterface<Overwrite> {};

// Output paths that name one file, or the scenario, are refused before anything is
// written: the scenario and the file already there keep what they held.
TEST_P(CesimRefusesToOverwrite, ExitsWith2AndWritesNothing) {
  // The scenario would write s.png as its only act, so the missing picture at the end shows that
  // it never ran.
  const std::string scenarioText = "shot s.png\n";
  write("a.cesim", scenarioText);
  write("y.bin", "kept");
  Result run = cesim(GetParam().args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, GetParam().message + "\n");
  EXPECT_EQ(readFile(path("a.cesim")), scenarioText);
  EXPECT_EQ(readFile(path("y.bin")), "kept");
  EXPECT_FALSE(std::filesystem::exists(path("s.png")));
}

// "./a.cesim" and "a.cesim" are two spellings of one file, so comparing the texts would not be
// enough. In the last row the shot s.png becomes out/s.png through --out and so meets the trace;
// this is found in a scenario line, and the message therefore starts with a.cesim:1.
INSTANTIATE_TEST_SUITE_P(
    Table, CesimRefusesToOverwrite,
    testing::Values(
        Overwrite{"TraceOverTheScenario",
                  {"--trace", "a.cesim", "a.cesim"},
                  "cesim: --trace a.cesim is the scenario a.cesim, which it would overwrite; give "
                  "it another file"},
        Overwrite{"CaptureOverTheScenario",
                  {"--pcap", "./a.cesim", "a.cesim"},
                  "cesim: --pcap ./a.cesim is the scenario a.cesim, which it would overwrite; "
                  "give it another file"},
        Overwrite{"TraceAndCaptureInOneFile",
                  {"--trace", "y.bin", "--pcap", "y.bin", "a.cesim"},
                  "cesim: --trace y.bin and --pcap y.bin name one file, and one would overwrite "
                  "the other; give each a file of its own"},
        Overwrite{"RecordingAndTraceInOneFile",
                  {"--console", "--record", "y.bin", "--trace", "y.bin"},
                  "cesim: --trace y.bin and --record y.bin name one file, and one would "
                  "overwrite the other; give each a file of its own"},
        Overwrite{"AShotOverTheTrace",
                  {"--out", "out", "--trace", "out/s.png", "a.cesim"},
                  "a.cesim:1: shot out/s.png is the trace (--trace out/s.png), which it would "
                  "overwrite; give it another name"}),
    [](const testing::TestParamInfo<Overwrite>& info) { return std::string(info.param.name); });

// A console line is checked as it comes, and the session goes on.
TEST_F(CesimRun, AConsoleShotOverTheTraceIsRefusedAndTheTraceGoesOn) {
  // The first line is refused and the second must still run.
  write("in.txt", "shot t.txt\nprint after\n");
  Result run = cesim({"--console", "--trace", "t.txt"}, 60, "exec < in.txt;");
  // A refused console line does not spoil the exit status of the session.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "console:1: shot t.txt is the trace (--trace t.txt), which it would overwrite; give "
            "it another name\n");
  EXPECT_EQ(run.out, "after\n");
  // The trace file still holds the second line, so the refused shot did not replace it. The
  // refused line was counted, which makes this one number 2.
  EXPECT_NE(readFile(path("t.txt")).find("console:2: print after"), std::string::npos);
}

}  // namespace
}  // namespace ce::cesim::test
