// cesim --window under a virtual X server: the desktop mouse clicks into the device.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "cesim_process.h"

namespace ce::cesim::test {
namespace {

bool have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

using CesimNoDesktop = CesimTest;

TEST_F(CesimNoDesktop, TheWindowIsRefusedWithoutADesktop) {
  if (std::getenv("SDL_VIDEODRIVER")) GTEST_SKIP() << "SDL_VIDEODRIVER chooses the driver";
  int pid = spawn(CESIM_PATH, {"--window"}, path("out.txt"), path("err.txt"),
                  {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  EXPECT_EQ(waitFor(pid, 30), 2);
  EXPECT_NE(readFile(path("err.txt")).find("cesim: no desktop for the window"), std::string::npos)
      << readFile(path("err.txt"));
}

const std::string kOrdane = "run \\Storage Card\\Setup\\Ordane.exe\nwait-for Ordane\n";

class CesimWindow : public CesimTest {
 protected:
  void SetUp() override {
    if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    CesimTest::SetUp();
    // -displayfd: the server picks a free display and writes its number.
    xvfb_ = spawn("/bin/sh", {"-c", "exec Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp"},
                  path("xvfb.txt"), path("xvfb-err.txt"));
    ASSERT_TRUE(waitForText(path("xvfb.txt"), "\n", 30)) << readFile(path("xvfb-err.txt"));
    display_ = ":" + readFile(path("xvfb.txt")).substr(0, readFile(path("xvfb.txt")).find('\n'));
  }
  void TearDown() override {
    if (cesim_ > 0) {
      kill(cesim_, SIGKILL);
      waitFor(cesim_, 10);
    }
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitFor(xvfb_, 10);
    }
    CesimTest::TearDown();
  }

  // cesim --window on `text`; returns once the scenario's `last` line has started (by
  // default a line of its own after the text).
  void startWindow(const std::string& text, std::vector<std::string> more = {},
                   const std::string& last = "wait 1") {
    write("w.cesim", text + (last == "wait 1" ? "wait 1\n" : ""));
    std::vector<std::string> args{
        "--window", "--speed",           "5", "--trace", path("trace.txt").string(),
        "--out",    path("out").string()};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(path("w.cesim").string());
    cesim_ = spawn(CESIM_PATH, args, path("w-out.txt"), path("w-err.txt"),
                   {{"DISPLAY", display_}, {"TMPDIR", temp().string()}});
    ASSERT_TRUE(waitForText(path("trace.txt"), ": " + last, 60))
        << readFile(path("w-err.txt")) << readFile(path("trace.txt"));
  }

  // Runs xdotool with `command` on cesim's window ($0 in the command).
  std::string xdotool(const std::string& command, const std::vector<std::string>& more = {}) {
    int search = spawn("/bin/sh", {"-c", "exec xdotool search --sync --name '^cesim'"},
                       path("xdo.txt"), path("xdo-err.txt"), {{"DISPLAY", display_}});
    EXPECT_EQ(waitFor(search, 30), 0) << readFile(path("xdo-err.txt"));
    std::string window = readFile(path("xdo.txt"));
    window = window.substr(0, window.find('\n'));
    std::vector<std::string> args{"-c", "exec xdotool " + command, window};
    args.insert(args.end(), more.begin(), more.end());
    int run = spawn("/bin/sh", args, path("xdo.txt"), path("xdo-err.txt"), {{"DISPLAY", display_}});
    EXPECT_EQ(waitFor(run, 30), 0) << readFile(path("xdo-err.txt"));
    return readFile(path("xdo.txt"));
  }

  // xdotool clicks the left button at (x, y) of cesim's window.
  void clickAt(int x, int y) {
    xdotool("mousemove --window \"$0\" \"$1\" \"$2\" click 1",
            {std::to_string(x), std::to_string(y)});
  }

  // Ctrl+Q, cesim's own key: the end of the session. Pressed only: the window is gone
  // before a release could reach it.
  int quit() {
    xdotool("keydown --window \"$0\" ctrl+q");
    int status = waitFor(cesim_, 30);
    cesim_ = 0;
    return status;
  }

  // Where cesim keeps a fresh state folder while it runs.
  std::filesystem::path temp() {
    std::filesystem::create_directories(path("tmp"));
    return path("tmp");
  }

  static int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }

  int xvfb_ = 0;
  int cesim_ = 0;
  std::string display_;
};

// The screen pixels of every press in a trace (the mouse_event with the move bit and the left
// button going down), in order.
std::vector<std::pair<int, int>> pressesIn(const std::string& trace) {
  std::vector<std::pair<int, int>> presses;
  const std::string press = "mouse_event 0x8003 ";
  for (size_t at = trace.find(press); at != std::string::npos; at = trace.find(press, at + 1)) {
    long dx = 0, dy = 0;
    if (std::sscanf(trace.c_str() + at, "mouse_event 0x8003 %ld %ld", &dx, &dy) == 2)
      presses.emplace_back(static_cast<int>(dx * 640 / 65536), static_cast<int>(dy * 480 / 65536));
  }
  return presses;
}

TEST_F(CesimWindow, AClickOnTheDesktopPressesTheInstallersButton) {
  // Where the button is: cesim's own click on it, seen in the pointer trace.
  Result probe = scenario(kOrdane + "click Install\n", {"--trace", "probe.txt"}, "probe.cesim");
  ASSERT_EQ(probe.status, 0) << probe.err;
  auto presses = pressesIn(readFile(path("probe.txt")));
  ASSERT_EQ(presses.size(), 1u) << readFile(path("probe.txt"));

  startWindow(kOrdane);
  EXPECT_EQ(readFile(path("trace.txt")).find("\tmsgbox\t"), std::string::npos);
  clickAt(presses[0].first, presses[0].second);
  EXPECT_TRUE(waitForText(path("trace.txt"), "\tmsgbox\ttext=\"Driver Install Success!\"", 60))
      << readFile(path("trace.txt"));
  EXPECT_EQ(quit(), 0) << readFile(path("w-err.txt"));
}

TEST_F(CesimWindow, TheMouseStartsTheInstallerFromTheStartMenu) {
  // Where Start, the menu's item and the installer's button are: cesim's own clicks.
  Result probe = scenario(
      "click Start\nwait-for StartMenu\nclick Ordane.exe\nwait-for Ordane\n"
      "click Install\n",
      {"--trace", "probe.txt"}, "probe.cesim");
  ASSERT_EQ(probe.status, 0) << probe.err;
  auto presses = pressesIn(readFile(path("probe.txt")));
  ASSERT_EQ(presses.size(), 3u) << readFile(path("probe.txt"));

  startWindow("");
  clickAt(presses[0].first, presses[0].second);
  ASSERT_TRUE(waitForText(path("trace.txt"), "\twindow\tcreated class=\"StartMenu\"", 60))
      << readFile(path("trace.txt"));
  clickAt(presses[1].first, presses[1].second);
  ASSERT_TRUE(
      waitForText(path("trace.txt"), "\twindow\tcreated class=\"#32770\" title=\"Ordane\"", 60))
      << readFile(path("trace.txt"));
  EXPECT_NE(readFile(path("trace.txt")).find("\twindow\tdestroyed class=\"StartMenu\""),
            std::string::npos);
  clickAt(presses[2].first, presses[2].second);
  EXPECT_TRUE(waitForText(path("trace.txt"), "\tmsgbox\ttext=\"Driver Install Success!\"", 60))
      << readFile(path("trace.txt"));
  EXPECT_EQ(quit(), 0) << readFile(path("w-err.txt"));
}

TEST_F(CesimWindow, WithAControllerPluggedTheMouseIsThePenOnThePanel) {
  const std::string key =
      "HKEY_LOCAL_MACHINE\\Drivers\\USB\\LoadClients\\7643_1\\Default\\Default\\UTPSTRM";
  startWindow("reg " + key + " DLL \"\\Storage Card\\Setup\\1\\TAVRIN1.dll\"\n" + "reg " + key +
              " Prefix \"UTP\"\n" + "reg " + key + " Index dword:1\n" + "plug 7643 1\n");
  clickAt(320, 240);
  // The driver's pair of events for a touch report: button state, then with the move bit.
  EXPECT_TRUE(waitForText(path("trace.txt"), "\tpointer\tmouse_event 0x8002 ", 60))
      << readFile(path("trace.txt"));
  EXPECT_TRUE(waitForText(path("trace.txt"), "\tpointer\tmouse_event 0x8004 ", 60))
      << readFile(path("trace.txt"));
  EXPECT_EQ(quit(), 0) << readFile(path("w-err.txt"));
}

TEST_F(CesimWindow, TheTitleShowsTheControllerAndF12WritesAScreenshot) {
  startWindow("plug 7643 1\n");
  std::string title;
  for (int tries = 0; tries < 100 && title.find("7643/1 typical") == std::string::npos; ++tries)
    title = xdotool("getwindowname \"$0\"");
  EXPECT_EQ(title.rfind("cesim - 7643/1 typical - 0:", 0), 0u) << title;
  xdotool("key --window \"$0\" F12");
  ASSERT_TRUE(waitForText(path("w-out.txt"), "cesim: screenshot ", 30))
      << readFile(path("w-err.txt"));
  EXPECT_NE(readFile(path("w-out.txt")).find("out/screen-001.png"), std::string::npos);
  EXPECT_EQ(readFile(path("out/screen-001.png")).substr(1, 3), "PNG");
  EXPECT_EQ(quit(), 0) << readFile(path("w-err.txt"));
}

TEST_F(CesimWindow, ClosingTheWindowBeforeTheScenarioEndsSaysAtWhichLine) {
  startWindow("wait 600000\nexpect window Never\n", {}, "wait 600000");
  EXPECT_EQ(quit(), 4);
  EXPECT_EQ(readFile(path("w-err.txt")), "cesim: the window was closed at " +
                                             path("w.cesim").string() +
                                             ":1, before the scenario's end\n");
}

TEST_F(CesimWindow, SigtermEndsCleanly) {
  startWindow("plug 7643 1\nwait 600000\n", {}, "wait 600000");
  kill(cesim_, SIGTERM);
  EXPECT_EQ(waitFor(cesim_, 30), 143);
  cesim_ = 0;
  EXPECT_EQ(readFile(path("w-err.txt")),
            "cesim: stopped by SIGTERM at " + path("w.cesim").string() + ":2\n");
  EXPECT_TRUE(std::filesystem::is_empty(temp())) << "a state folder was left";
  EXPECT_NE(readFile(path("trace.txt")).find("w.cesim:2: wait 600000"), std::string::npos);
}

}  // namespace
}  // namespace ce::cesim::test
