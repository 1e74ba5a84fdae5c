// cesim --window under a virtual X server: the desktop mouse clicks into the device.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>

#include "cesim_window_fixture.h"

namespace ce::cesim::test {
namespace {

using CesimNoDesktop = CesimTest;

// Built on CesimTest, so it runs without Xvfb. Both variables are emptied to hide any desktop of
// the host, and a driver forced through SDL_VIDEODRIVER could open a window even so, hence the
// skip.
TEST_F(CesimNoDesktop, TheWindowIsRefusedWithoutADesktop) {
  if (std::getenv("SDL_VIDEODRIVER")) GTEST_SKIP() << "SDL_VIDEODRIVER chooses the driver";
  int pid = spawn(CESIM_PATH, {"--window"}, path("out.txt"), path("err.txt"),
                  {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  EXPECT_EQ(waitFor(pid, kPatience), 2);
  // cesim's own words only, not the desktop libraries' notes before them.
  EXPECT_EQ(readFile(path("err.txt")), "cesim: no desktop for the window (is DISPLAY set?)\n");
}

// The wait-for line holds the scenario until the installer's window is there, so a click that
// follows has a button to find.
const std::string kOrdane = "run \\Storage Card\\Setup\\Ordane.exe\nwait-for Ordane\n";

TEST_F(CesimWindow, AClickOnTheDesktopPressesTheInstallersButton) {
  // Where the button is: cesim's own click on it, seen in the pointer trace.
  Result probe = scenario(kOrdane + "click Install\n", {"--trace", "probe.txt"}, "probe.cesim");
  // Without a good probe run there are no coordinates to click, so the test stops here.
  ASSERT_EQ(probe.status, 0) << probe.err;
  auto presses = pressesIn(readFile(path("probe.txt")));
  ASSERT_EQ(presses.size(), 1u) << readFile(path("probe.txt"));

  startWindow(kOrdane);
  // No message box may be there before the click, or the one awaited below would prove nothing.
  EXPECT_EQ(readFile(path("trace.txt")).find("\tmsgbox\t"), std::string::npos);
  clickAt(presses[0].first, presses[0].second);
  EXPECT_TRUE(
      waitForText(path("trace.txt"), "\tmsgbox\ttext=\"Driver Install Success!\"", kPatience))
      << readFile(path("trace.txt"));
  EXPECT_EQ(quit(), 0) << readFile(path("w-err.txt"));
}

// The probe's presses come in scenario order: 0 is Start, 1 the menu's item, 2 the installer's
// button. Each desktop click waits for the window that the one before it opens, as an earlier
// click would miss.
TEST_F(CesimWindow, TheMouseStartsTheInstallerFromTheStartMenu) {
  // Where Start, the menu's item and the installer's button are: cesim's own clicks.
  Result probe = scenario(
      "click Start\nwait-for StartMenu\nclick Ordane.exe\nwait-for Ordane\n"
      "click Install\n",
      {"--trace", "probe.txt"}, "probe.cesim");
  ASSERT_EQ(probe.status, 0) << probe.err;
  auto presses = pressesIn(readFile(path("probe.txt")));
  ASSERT_EQ(presses.size(), 3u) << readFile(path("probe.txt"));

  // The scenario is only the added "wait 1", so whatever opens is the mouse's doing.
  startWindow("");
  clickAt(presses[0].first, presses[0].second);
  ASSERT_TRUE(waitForText(path("trace.txt"), "\twindow\tcreated class=\"StartMenu\"", kPatience))
      << readFile(path("trace.txt"));
  clickAt(presses[1].first, presses[1].second);
  ASSERT_TRUE(waitForText(path("trace.txt"), "\twindow\tcreated class=\"#32770\" title=\"Ordane\"",
                          kPatience))
      << readFile(path("trace.txt"));
  // Checked without waiting: the menu must be gone by the time the installer's window is in the
  // trace.
  EXPECT_NE(readFile(path("trace.txt")).find("\twindow\tdestroyed class=\"StartMenu\""),
            std::string::npos);
  clickAt(presses[2].first, presses[2].second);
  EXPECT_TRUE(
      waitForText(path("trace.txt"), "\tmsgbox\ttext=\"Driver Install Success!\"", kPatience))
      << readFile(path("trace.txt"));
  EXPECT_EQ(quit(), 0) << readFile(path("w-err.txt"));
}

TEST_F(CesimWindow, WithAControllerPluggedTheMouseIsThePenOnThePanel) {
  // The reg lines come before the plug line, so the driver's entry is in the registry when the
  // controller arrives.
  const std::string key =
      "HKEY_LOCAL_MACHINE\\Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM";
  startWindow("reg " + key + " DLL \"\\Storage Card\\Setup\\1\\TAVRIN1.dll\"\n" + "reg " + key +
              " Prefix \"UTP\"\n" + "reg " + key + " Index dword:1\n" + "plug 7643 1\n");
  // The middle of the 640x480 screen. The events awaited are 0x8002, left button down at an
  // absolute position, and 0x8004, the button up; pressesIn would find neither, since it looks for
  // 0x8003.
  clickAt(320, 240);
  // The driver's pair of events for a touch report: button state, then with the move bit.
  EXPECT_TRUE(waitForText(path("trace.txt"), "\tpointer\tmouse_event 0x8002 ", kPatience))
      << readFile(path("trace.txt"));
  EXPECT_TRUE(waitForText(path("trace.txt"), "\tpointer\tmouse_event 0x8004 ", kPatience))
      << readFile(path("trace.txt"));
  EXPECT_EQ(quit(), 0) << readFile(path("w-err.txt"));
}

TEST_F(CesimWindow, TheTitleShowsTheControllerAndF12WritesAScreenshot) {
  startWindow("plug 7643 1\n");
  std::string title;
  // The poll's result isn't checked, because the comparison below fails with the last title seen.
  pollUntil(
      [&] {
        title = xdotool("getwindowname \"$0\"");
        return title.find("7643/1 typical") != std::string::npos;
      },
      kPatience);
  // rfind from position 0 tests for a prefix; what follows "0:" is left open.
  EXPECT_EQ(title.rfind("cesim - 7643/1 typical - 0:", 0), 0u) << title;
  xdotool("key --window \"$0\" F12");
  ASSERT_TRUE(waitForText(path("w-out.txt"), "cesim: screenshot ", kPatience))
      << readFile(path("w-err.txt"));
  EXPECT_NE(readFile(path("w-out.txt")).find("out/screen-001.png"), std::string::npos);
  // A PNG file starts with the byte 0x89, then the letters "PNG", hence the offset of 1.
  EXPECT_EQ(readFile(path("out/screen-001.png")).substr(1, 3), "PNG");
  EXPECT_EQ(quit(), 0) << readFile(path("w-err.txt"));
}

TEST_F(CesimWindow, ClosingTheWindowBeforeTheScenarioEndsSaysAtWhichLine) {
  startWindow("wait 600000\nexpect window Never\n", {}, "wait 600000");
  // Status 4 tells a session cut short from one closed after its scenario ended, where quit gives
  // 0.
  EXPECT_EQ(quit(), 4);
  EXPECT_EQ(readFile(path("w-err.txt")), "cesim: the window was closed at " +
                                             path("w.cesim").string() +
                                             ":1, before the scenario's end\n");
}

// The desktop may end the window itself: another client kills cesim's connection, or
// destroys its window. The desktop's library ends the process; cesim still cleans up.
class CesimWindowLost : public CesimWindow, public testing::WithParamInterface<const char*> {};

// The parameter is the xdotool command: windowkill cuts the client's connection, windowclose
// destroys the window.
TEST_P(CesimWindowLost, EndsCleanly) {
  startWindow("plug 7643 1\n", {"--record", path("rec.cesim").string()});
  xdotool(std::string(GetParam()) + " \"$0\"");
  EXPECT_EQ(waitFor(cesim_, kPatience), 1);
  // Already reaped by waitFor, so TearDown must leave this pid alone.
  cesim_ = 0;
  EXPECT_NE(readFile(path("w-err.txt")).find("cesim: the window was lost to the desktop"),
            std::string::npos)
      << readFile(path("w-err.txt"));
  EXPECT_TRUE(std::filesystem::is_empty(temp())) << "a state folder was left";
  // The recording must hold the plug line even though the session was broken off.
  EXPECT_NE(readFile(path("rec.cesim")).find("w.cesim:1: plug 7643 1\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(ByAnotherClient, CesimWindowLost,
                         testing::Values("windowkill", "windowclose"));

TEST_F(CesimWindow, SigtermEndsCleanly) {
  startWindow("plug 7643 1\nwait 600000\n", {}, "wait 600000");
  ASSERT_GT(cesim_, 0);
  kill(cesim_, SIGTERM);
  // 143 is 128 + 15, the shell's convention for an end by SIGTERM.
  EXPECT_EQ(waitFor(cesim_, kPatience), 143);
  cesim_ = 0;
  EXPECT_EQ(readFile(path("w-err.txt")),
            "cesim: stopped by SIGTERM at " + path("w.cesim").string() + ":2\n");
  EXPECT_TRUE(std::filesystem::is_empty(temp())) << "a state folder was left";
  EXPECT_NE(readFile(path("trace.txt")).find("w.cesim:2: wait 600000"), std::string::npos);
}

}  // namespace
}  // namespace ce::cesim::test
