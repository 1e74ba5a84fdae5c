// Failure messages that point the way: the buttons a click could reach, the image's programs
// and libraries, why the plugged controller has no driver, a calibrate without its window.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cesim_process.h"

namespace ce::cesim::test {
namespace {

using CesimHints = CesimTest;

// The path that cesim's messages quote: kKey without its HKEY_LOCAL_MACHINE root and without its
// last part, UTPSTRM.
const std::string kUnder = "Drivers\\USB\\LoadClients\\7643_1\\Default\\Default";
// Starts with ": " so that a row can append it straight to "found none" or "found 0000". It must
// stay below kUnder, since strings at namespace scope are built in the order they are defined
// here.
const std::string kNoClientKey =
    ": the plugged controller 7643/1 has no driver (no client key under " + kUnder +
    ": install the driver with Ordane or usb-install before the plug)";

// One row of the table: the scenario is written to s.cesim and run, and the message is compared
// with all of standard error. The message begins with the number of the line that fails, so adding
// a line to a scenario shifts it.
struct DriverHint {
  std::string scenario;
  std::string message;  // the whole message after "<file>:"
};

class CesimSaysWhyThereIsNoDriver : public CesimTest,
                                    public testing::WithParamInterface<DriverHint> {};

// Runs once per row of the table below, each time as a fresh fixture with its own folder.
TEST_P(CesimSaysWhyThereIsNoDriver, WhereAMissingDriverIsTheLikelyCause) {
  Result run = scenario(GetParam().scenario);
  EXPECT_EQ(run.status, 1);
  // Equality, not a search: it is what lets the rows without a hint prove that none was added. The
  // path is absolute because scenario() hands cesim the full path that write() returns.
  EXPECT_EQ(run.err, path("s.cesim").string() + ":" + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CesimSaysWhyThereIsNoDriver,
    testing::Values(
        DriverHint{
            "plug 7643 1\naccuracy 2\n",
            "2: expected pointer events while the pen touched 32,24, found none" + kNoClientKey},
        DriverHint{"plug 7643 1\nexpect param 33 1\n",
                   "2: expected parameter 33 = 0001, found 0000" + kNoClientKey},
        DriverHint{"plug 7643 1\nexpect trace mouse_event 0x8002\n",
                   "2: expected a trace line containing \"mouse_event 0x8002\", found none" +
                       kNoClientKey},
        DriverHint{
            "plug 7643 1\nexpect trace !tavrin: Error\n",
            "2: expected a trace line containing \"!tavrin: Error\", found none" + kNoClientKey},
        DriverHint{
            "plug 7643 1\nioctl UTP1: 7 - 1\nexpect trace UTP1: code=7\n",
            "3: expected a trace line containing \"UTP1: code=7\", found none" + kNoClientKey},
        // The keys came after the plug.
        DriverHint{"plug 7643 1\n" + kDriverKeys + "expect trace mouse_event\n",
                   "9: expected a trace line containing \"mouse_event\", found none: the plugged "
                   "controller 7643/1 has no driver (no client key under " +
                       kUnder +
                       " when it was plugged; one was written since: unplug and plug again)"},
        DriverHint{"reg " + kKey +
                       " DLL \"\\Storage Card\\Setup\\1\\Missing.dll\"\n"
                       "plug 7643 1\nexpect trace mouse_event\n",
                   "3: expected a trace line containing \"mouse_event\", found none: the plugged "
                   "controller 7643/1 has no driver (its client key's DLL \\Storage "
                   "Card\\Setup\\1\\Missing.dll did not load)"},
        DriverHint{"reg " + kKey +
                       " DLL \"\\Storage Card\\Setup\\Norvik.exe\"\n"
                       "plug 7643 1\nexpect trace mouse_event\n",
                   "3: expected a trace line containing \"mouse_event\", found none: the plugged "
                   "controller 7643/1 has no driver (its client key's DLL \\Storage "
                   "Card\\Setup\\Norvik.exe exports no USBDeviceAttach)"},
        DriverHint{kDriverKeys + "plug 7643 1 alt-setting\nexpect trace mouse_event\n",
                   "9: expected a trace line containing \"mouse_event\", found none: the driver "
                   "\\Storage Card\\Setup\\1\\TAVRIN1.dll did not accept the plugged controller "
                   "7643/1 (its debug lines in the trace say why)"},
        // No hint: the driver is attached, the text is none of the driver's, nothing is plugged.
        DriverHint{kDriverKeys + "plug 7643 1\nexpect trace mouse_event\n",
                   "9: expected a trace line containing \"mouse_event\", found none"},
        DriverHint{"plug 7643 1\nexpect trace no-such-line\n",
                   "2: expected a trace line containing \"no-such-line\", found none"},
        DriverHint{"plug 7643 1\nunplug\nexpect trace mouse_event\n",
                   "3: expected a trace line containing \"mouse_event\", found none"}));

// Here the scenario passes: an ioctl on a device that does not open ends with status 0, and the
// reason is found in the trace instead of on standard error.
TEST_F(CesimHints, AnIoctlWhoseDeviceDoesNotOpenTracesWhyThereIsNoDriver) {
  Result run = scenario("plug 7643 1\nioctl UTP1: 7 - 1\n", {"--trace", "trace.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream trace(readFile(path("trace.txt")));
  std::string ioctl;
  for (std::string line; std::getline(trace, line);) {
    // Keeps the last ioctl line, cut to start at "UTP1:" so that the time and the columns before
    // it do not matter. An ioctl line without that text would make substr throw and fail the test.
    if (line.find("\tioctl\t") != std::string::npos) ioctl = line.substr(line.find("UTP1:"));
  }
  // If no ioctl line was traced, the string is still empty and the comparison fails as well.
  EXPECT_EQ(ioctl, "UTP1: open failed error=55" + kNoClientKey);
}

// "Instal" is the beginning of "Install", so this also shows that a click needs the button's whole
// text and does not settle for a prefix.
TEST_F(CesimHints, AClickThatFindsNoButtonListsTheButtonsOnScreen) {
  Result run =
      scenario("run \"\\Storage Card\\Setup\\Ordane.exe\"\nclick Instal\n", {"--no-taskbar"});
  EXPECT_EQ(run.status, 1);
  const std::string start = path("s.cesim").string() +
                            ":2: expected a visible button \"Instal\", found the buttons \"OK\", "
                            "\"Install\" (and the windows on screen: \"Ordane\" (#32770), \"\" "
                            "(Desktop))";
  // rfind with position 0 matches at the very start or not at all, so this is a prefix test; the
  // wording after the list of windows is left open.
  EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;

  // A new process on a rewritten s.cesim: the dialog of the first run is gone, so even "OK", which
  // was on screen then, is not found, and the message has no buttons to list.
  run = scenario("click OK\n", {"--no-taskbar"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind(path("s.cesim").string() +
                              ":1: expected a visible button \"OK\", found no visible button (and "
                              "the windows on screen: \"\" (Desktop))",
                          0),
            0u)
      << run.err;
}

// A line that waits for what only a person could bring, with the device idle, says so at
// once (not after its time), and names the button or window meant in other capitals.
struct NearMiss {
  // Becomes the end of the test's name, so it must be unique among the rows and made of letters,
  // digits or underscores, as gtest requires.
  const char* name;
  const char* line;
  const char* message;  // after "s.cesim:3: "
};

class CesimNearMiss : public CesimTest, public testing::WithParamInterface<NearMiss> {};

TEST_P(CesimNearMiss, AnIdleDeviceIsNoDeadlockAndTheNearMissIsNamed) {
  // The wait-for makes sure that the dialog is up before the line under test looks for a button or
  // window. The file is passed by its bare name below, so the message starts with "s.cesim:" and
  // not with the folder's path.
  write("s.cesim", std::string("run \"\\Storage Card\\Setup\\Ordane.exe\"\nwait-for Ordane\n") +
                       GetParam().line + "\n");
  const Result run = cesim({"--no-taskbar", "--trace", "t.txt", "s.cesim"});
  EXPECT_EQ(run.status, 1) << run.err;
  // The ending matters as much as the near miss: threads that wait for input are reported as an
  // idle device, not as a deadlock.
  EXPECT_EQ(run.err, std::string("s.cesim:3: ") + GetParam().message +
                         "; the device is idle: nothing on it will happen without input\n");
  // It said so at once: the trace ends before the line's 9 s.
  const std::string trace = readFile(path("t.txt"));
  // Guards the subtraction below, which would wrap around on a trace of fewer than two characters.
  ASSERT_GT(trace.size(), 2u);
  // Starting at size - 2 skips the newline that ends the trace. In "5\tx\n812\ty\n", ten
  // characters long, the search starts at 8 and finds the newline at 3, so the last line starts at
  // 4 and stoul reads 812, stopping at the tab. With a single line rfind gives npos, and adding 1
  // wraps to 0, the start of the trace.
  const size_t lastLine = trace.rfind('\n', trace.size() - 2) + 1;
  EXPECT_LT(std::stoul(trace.substr(lastLine)), 9000u) << trace.substr(lastLine);
}

// The first two rows differ from what is on screen only in capitals and get a suggestion; "Norvik"
// resembles nothing there and must get none.
INSTANTIATE_TEST_SUITE_P(
    Lines, CesimNearMiss,
    testing::Values(
        NearMiss{"AButton", "click install",
                 "expected a visible button \"install\", found the buttons \"OK\", \"Install\" "
                 "(and the windows on screen: \"Ordane\" (#32770), \"\" (Desktop)); did you mean "
                 "the button \"Install\"? (it differs only in case)"},
        NearMiss{"AWindow", "wait-for ORDANE 9000",
                 "expected the window \"ORDANE\" to come within 9000 ms, found windows on screen: "
                 "\"Ordane\" (#32770), \"\" (Desktop); did you mean the window \"Ordane\"? (it "
                 "differs only in case)"},
        NearMiss{"NothingNear", "wait-for Norvik 9000",
                 "expected the window \"Norvik\" to come within 9000 ms, found windows on screen: "
                 "\"Ordane\" (#32770), \"\" (Desktop)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A fault that names none is answered with the one likely meant, as a button is, and the list.
TEST_F(CesimHints, AnUnknownFaultNamesTheOneMeantAndEveryFault) {
  const std::string list =
      "; the faults are no-ack, no-cr-ack, flaky-ack=P, report-len=N, report-id=N, max-packet=N, "
      "bulk-endpoint, no-endpoints, alt-setting, no-transfer, rate=HZ\n";
  const struct {
    const char* fault;
    std::string message;  // after "s.cesim:1: plug: "
  } cases[] = {
      {"noack",
       "unknown fault \"noack\"; did you mean \"no-ack\"? (it differs only in hyphens)" + list},
      {"rat=50",
       "unknown fault \"rat=50\"; did you mean \"rate=50\"? (it differs in one "
       "character)" +
           list},
      {"shaky", "unknown fault \"shaky\"" + list},
      {"rate", "unknown fault \"rate\"; did you mean \"rate=HZ\"? (rate takes a value)\n"},
      {"no-ack=1",
       "unknown fault \"no-ack=1\"; did you mean \"no-ack\"? (no-ack takes no value)\n"},
      {"rate=0", "bad number in \"rate=0\" (expected 1 to 1000)\n"},
  };
  for (const auto& c : cases) {
    const Result run = scenario(std::string("plug 7643 1 ") + c.fault + "\n");
    EXPECT_EQ(run.status, 2) << c.fault;
    EXPECT_EQ(run.err, path("s.cesim").string() + ":1: plug: " + c.message);
  }
}

TEST_F(CesimHints, TheImagesModulesAreFoundInEveryFolderAndSortedRegardlessOfCase) {
  for (const char* file : {"img/Storage Card/Setup/Norvik.exe", "img/a/B/deep.EXE",
                           "img/Storage Card/Setup/1/x.dll", "img/notes.txt", "img/Z.Dll"}) {
    // write() does not create folders, and its stream would fail without a word if the parent were
    // absent.
    std::filesystem::create_directories(path(file).parent_path());
    write(file, "");
  }
  // A folder whose name ends like a program's: it must not turn up in the list.
  std::filesystem::create_directories(path("img/folder.exe"));
  const std::vector<std::string> image{"--image", path("img").string()};
  Result program = scenario("run \\Nope.exe\n", image);
  EXPECT_EQ(program.status, 2);
  // The order shows that case is ignored: by bytes "\Storage Card" would come before "\a", as
  // capital S sorts below small a. deep.EXE is listed although it is empty and its ending is in
  // capitals.
  EXPECT_EQ(program.err, path("s.cesim").string() +
                             ":1: run: \\Nope.exe: no such program in the image; its programs are "
                             "\\a\\B\\deep.EXE, \\Storage Card\\Setup\\Norvik.exe\n");
  Result install = scenario("usb-install \\Nope.dll\n", image);
  EXPECT_EQ(install.status, 2);
  EXPECT_EQ(install.err, path("s.cesim").string() +
                             ":1: no driver module \\Nope.dll in the image; its libraries are "
                             "\\Storage Card\\Setup\\1\\x.dll, \\Z.Dll\n");
  // There, but no module: the list would not help.
  Result broken = scenario("usb-install \\Z.Dll\n", image);
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.err,
            path("s.cesim").string() +
                ":1: the driver module \\Z.Dll in the image does not load (error 126)\n");

  // With nothing to list, the message says so in words and does not end in an empty list.
  std::filesystem::create_directories(path("empty"));
  Result none = scenario("run \\Nope.exe\n", {"--image", path("empty").string()});
  EXPECT_EQ(none.err, path("s.cesim").string() +
                          ":1: run: \\Nope.exe: no such program in the image; it holds no "
                          "program\n");
}

TEST_F(CesimHints, CalibrateWithoutTheCalibrationWindowSaysSoInWords) {
  Result run = scenario("plug 7643 1\ncalibrate\n", {"--no-taskbar"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind(path("s.cesim").string() +
                              ":2: expected the Calibration window (click \"9 points "
                              "Linearization\" in Norvik first), found windows on screen: \"\" "
                              "(Desktop)",
                          0),
            0u)
      << run.err;

  // The window is there, its targets never come: the colour where the first one would be.
  run = scenario("plug 7643 1\nrun \\Programs\\Blank.exe\ncalibrate\n",
                 {"--image", CESIM_TEST_IMAGE, "--no-taskbar"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind(path("s.cesim").string() +
                              ":3: expected target 0 at 31,456 to be drawn (a green or red disc) "
                              "within 5000 ms, found 000000",
                          0),
            0u)
      << run.err;
}

}  // namespace
}  // namespace ce::cesim::test
