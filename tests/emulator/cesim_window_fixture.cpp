/*
 * Runs a virtual X server and cesim for one test, sends input to cesim's window through xdotool
 * and reads pixels back from the server's screen file. SetUp stores the display name, which
 * startWindow hands to cesim and xdotool hands to its helpers, so the server must be up first.
 * Clicks, keys and the geometry query all pass through xdotool, which looks the window up anew
 * each time. The process id that startWindow stores is shared by quit and TearDown, and 0 there
 * means nothing is left to end.
 */
#include "cesim_window_fixture.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace ce::cesim::test {
namespace {

bool have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// Ends a helper process of the test: asked first, killed when it does not go. Its exit
// status is of no interest.
void stop(int pid) {
  kill(pid, SIGTERM);
  int status = 0;
  // WNOHANG makes waitpid return 0 at once while the process still runs; when it returns the pid,
  // the process has ended and is reaped.
  if (!pollUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, kPatience)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

// Needs four bytes from `at` on. The uint8_t casts keep bytes of 0x80 and above from being
// sign-extended: 00 00 0C 80 gives 3200.
uint32_t bigEndian(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

}  // namespace

// The shell execs Xvfb, so the pid in xvfb_ is the server's own and a signal from stop reaches it,
// not a shell in between.
void CesimWindow::SetUp() {
  if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  CesimTest::SetUp();
  std::filesystem::create_directories(path("fb"));
  // -displayfd: the server picks a free display and writes its number. -fbdir: its screen
  // lies in a file there, as the person sees it.
  xvfb_ = spawn("/bin/sh",
                {"-c", "exec Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp -fbdir \"$0\"",
                 path("fb").string()},
                path("xvfb.txt"), path("xvfb-err.txt"));
  // Waiting for the newline keeps a half-written display number from being used: "99\n" becomes
  // ":99".
  ASSERT_TRUE(waitForText(path("xvfb.txt"), "\n", kPatience)) << readFile(path("xvfb-err.txt"));
  display_ = ":" + readFile(path("xvfb.txt")).substr(0, readFile(path("xvfb.txt")).find('\n'));
}

// cesim goes first, while its display still exists.
void CesimWindow::TearDown() {
  if (cesim_ > 0) {
    kill(cesim_, SIGKILL);
    waitFor(cesim_, kPatience);
  }
  if (xvfb_ > 0) stop(xvfb_);
  CesimTest::TearDown();
}

void CesimWindow::startWindow(const std::string& text, std::vector<std::string> more,
                              const std::string& last) {
  // Only the default `last` is appended, so a caller naming another one must have that line in
  // `text`. Text that isn't empty must end in a newline, or "wait 1" would join its last line.
  write("w.cesim", text + (last == "wait 1" ? "wait 1\n" : ""));
  std::vector<std::string> args{"--window", "--trace", path("trace.txt").string(), "--out",
                                path("out").string()};
  bool speed = false;
  // The default speed is added only when the caller gave none.
  for (const std::string& option : more) speed = speed || option == "--speed";
  if (!speed) args.insert(args.end(), {"--speed", "5"});
  args.insert(args.end(), more.begin(), more.end());
  args.push_back(path("w.cesim").string());
  // TMPDIR leads cesim's temporary files to temp(), where a test can check that nothing is left.
  cesim_ = spawn(CESIM_PATH, args, path("w-out.txt"), path("w-err.txt"),
                 {{"DISPLAY", display_}, {"TMPDIR", temp().string()}});
  ASSERT_TRUE(waitForText(path("trace.txt"), ": " + last, kPatience))
      << readFile(path("w-err.txt")) << readFile(path("trace.txt"));
}

// Two runs: the first finds the window's id, the second runs `command`. With sh -c, the first
// argument after the command is $0, so the id is $0 and `more` starts at $1.
std::string CesimWindow::xdotool(const std::string& command, const std::vector<std::string>& more) {
  // The window that stays: shown, and with the title cesim's loop gives it.
  int search =
      spawn("/bin/sh", {"-c", "exec xdotool search --sync --onlyvisible --name '^cesim - '"},
            path("xdo.txt"), path("xdo-err.txt"), {{"DISPLAY", display_}});
  // EXPECT, since ASSERT can't be used in a function that returns a value.
  EXPECT_EQ(waitFor(search, kPatience), 0) << readFile(path("xdo-err.txt"));
  std::string window = readFile(path("xdo.txt"));
  window = window.substr(0, window.find('\n'));
  std::vector<std::string> args{"-c", "exec xdotool " + command, window};
  args.insert(args.end(), more.begin(), more.end());
  int run = spawn("/bin/sh", args, path("xdo.txt"), path("xdo-err.txt"), {{"DISPLAY", display_}});
  EXPECT_EQ(waitFor(run, kPatience), 0) << readFile(path("xdo-err.txt"));
  return readFile(path("xdo.txt"));
}

void CesimWindow::clickAt(int x, int y) {
  xdotool("mousemove --window \"$0\" \"$1\" \"$2\" click 1",
          {std::to_string(x), std::to_string(y)});
}

// The button stays down until releaseAt, so moves can come between.
void CesimWindow::pressAt(int x, int y) {
  xdotool("mousemove --window \"$0\" \"$1\" \"$2\" mousedown 1",
          {std::to_string(x), std::to_string(y)});
}

void CesimWindow::releaseAt(int x, int y) {
  xdotool("mousemove --window \"$0\" \"$1\" \"$2\" mouseup 1",
          {std::to_string(x), std::to_string(y)});
}

int CesimWindow::quit() {
  // Pressed only: the window is gone before a release could reach it.
  xdotool("keydown --window \"$0\" ctrl+q");
  int status = waitFor(cesim_, kPatience);
  // The process is reaped; with 0 here TearDown doesn't signal a pid that may belong to another
  // process by then.
  cesim_ = 0;
  return status;
}

// Reads the numbers from a line such as "Position: 80,60". A failed ASSERT leaves only this
// method, not the test that called it.
void CesimWindow::findWindowOrigin() {
  std::string geometry = xdotool("getwindowgeometry \"$0\"");
  size_t at = geometry.find("Position: ");
  ASSERT_NE(at, std::string::npos) << geometry;
  ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Position: %d,%d", &originX_, &originY_), 2)
      << geometry;
}

CesimWindow::Seen CesimWindow::see() {
  // The origin is asked for once and kept, so a window that moves afterwards would be read at its
  // old place.
  if (originX_ < 0) findWindowOrigin();
  Seen seen;
  seen.screen_ = readFile(path("fb") / "Xvfb_screen0");
  seen.originX_ = originX_;
  seen.originY_ = originY_;
  return seen;
}

// The server's screen file is an XWD image: a header of 32-bit big-endian fields, the
// window name, the colour map, then the pixels, 32 bits each in the server's byte order.
uint32_t CesimWindow::Seen::at(int x, int y) const {
  // An XWD header has at least 100 bytes. 0xFFFFFFFF can't be mistaken for a colour, as those end
  // at 0xFFFFFF.
  if (screen_.size() < 100) return 0xFFFFFFFF;
  const uint32_t headerSize = bigEndian(screen_, 0);
  const uint32_t bytesPerLine = bigEndian(screen_, 48);
  const uint32_t colours = bigEndian(screen_, 76);
  // Each colour map entry takes 12 bytes. With 3200 bytes per line and the origin at (80, 60),
  // pixel (10, 5) lies 65 * 3200 + 90 * 4 = 208360 bytes after the colour map.
  const size_t at =
      headerSize + colours * 12 + size_t(originY_ + y) * bytesPerLine + size_t(originX_ + x) * 4;
  if (at + 4 > screen_.size()) return 0xFFFFFFFF;
  // Blue comes first and the fourth byte is dropped: 33 22 11 00 gives 0x112233.
  return uint32_t(uint8_t(screen_[at])) | uint32_t(uint8_t(screen_[at + 1])) << 8 |
         uint32_t(uint8_t(screen_[at + 2])) << 16;
}

bool CesimWindow::waitToSee(const std::function<bool(const Seen&)>& shown, double seconds) {
  // Each try takes a new snapshot, as a Seen never changes.
  return pollUntil([&] { return shown(see()); }, seconds);
}

std::filesystem::path CesimWindow::temp() {
  std::filesystem::create_directories(path("tmp"));
  return path("tmp");
}

std::vector<std::pair<int, int>> pressesIn(const std::string& trace) {
  std::vector<std::pair<int, int>> presses;
  const std::string press = "mouse_event 0x8003 ";
  for (size_t at = trace.find(press); at != std::string::npos; at = trace.find(press, at + 1)) {
    long dx = 0, dy = 0;
    // The coordinates span the screen in 65536 steps whatever its size: 32768 32768 is pixel (320,
    // 240) of 640x480.
    if (std::sscanf(trace.c_str() + at, "mouse_event 0x8003 %ld %ld", &dx, &dy) == 2)
      presses.emplace_back(static_cast<int>(dx * 640 / 65536), static_cast<int>(dy * 480 / 65536));
  }
  return presses;
}

}  // namespace ce::cesim::test
