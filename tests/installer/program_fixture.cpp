/*
 * Runs copies of the program in a temporary image folder and drives them with synthetic mouse
 * input. start() appends each program to running_, and the closing and waiting methods work on its
 * last entry, so programs end in reverse order of starting. Everything asynchronous goes through
 * waitUntil(), which polls the emulated device's state. TearDown() ends whatever is still running
 * before it stops the shell and removes the folder.
 */
#include "program_fixture.h"

#include <unistd.h>

#include <ce/registry_host.h>
#include <ce/screen.h>
#include <ce/trace.h>
#include <ce/windows_host.h>

namespace installer_test {
namespace {

// Aims at the middle of the pixel on the 0 to 65535 scale of absolute mouse input, so rounding
// can't slip to a neighbour. Pixel 320 of 640 gives 641 * 65536 / 1280 = 32819, which scales back
// to 320.
DWORD absolute(LONG pixel, int size) {
  return static_cast<DWORD>(((2 * static_cast<int64_t>(pixel) + 1) * 65536) / (2 * size));
}

void mouseAt(DWORD buttons, POINT p) {
  mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | buttons, absolute(p.x, ce::screen::width()),
              absolute(p.y, ce::screen::height()), 0, 0);
}

std::filesystem::path hostPathIn(const std::filesystem::path& image, std::u16string_view cePath) {
  std::filesystem::path path = image;
  // Skips the leading backslash; "\Setup\A.exe" becomes the parts "Setup" and "A.exe" below the
  // image folder.
  size_t start = 1;
  while (start <= cePath.size()) {
    size_t end = cePath.find(u'\\', start);
    if (end == std::u16string_view::npos) end = cePath.size();
    path /= std::u16string(cePath.substr(start, end - start));
    start = end + 1;
  }
  return path;
}

}  // namespace

void OrdaneProgramTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "installer-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  image_ = pattern;
  ce::image::setRoot(image_);
  ce::registry::clear();
  ce::trace::clear();
  ce::screen::init(640, 480);
  ce::windows::startShell(false);
}

void OrdaneProgramTest::TearDown() {
  while (!running_.empty()) {
    if (!closeDialog()) {
      ADD_FAILURE() << "Ordane did not end";
      // A failed close leaves running_ unchanged, so going on would loop forever.
      break;
    }
  }
  ce::windows::stopShell();
  ce::registry::refuseKey(u"");
  std::error_code ec;
  std::filesystem::remove_all(image_, ec);
}

bool OrdaneProgramTest::start(const std::u16string& cePath) {
  std::filesystem::path host = hostPathIn(image_, cePath);
  std::filesystem::create_directories(host.parent_path());
  // Throws when the target exists, so a test can start each path only once.
  std::filesystem::copy_file(ORDANE_MODULE_FILE, host);
  Running started{{}, nullptr};
  std::string error;
  if (!ce::image::runProgram(cePath, started.program, error)) {
    ADD_FAILURE() << error;
    return false;
  }
  // Dialogs of earlier programs have the same title, so they are ruled out by handle.
  auto known = [this](HWND hwnd) {
    for (const Running& r : running_)
      if (r.dialog == hwnd) return true;
    return false;
  };
  bool up = waitUntil([&] {
    for (const ce::windows::Info& window : ce::windows::list())
      if (!window.parent && window.title == u"Ordane" && window.visible && !known(window.hwnd))
        started.dialog = window.hwnd;
    return started.dialog != nullptr;
  });
  // Recorded even when no dialog came up, so that TearDown() still tries to end the program.
  running_.push_back(started);
  return up;
}

bool OrdaneProgramTest::click(std::u16string_view text) {
  std::optional<POINT> centre;
  if (!waitUntil([&] { return (centre = ce::windows::buttonCenter(text)).has_value(); }))
    return false;
  mouseAt(MOUSEEVENTF_LEFTDOWN, *centre);
  mouseAt(MOUSEEVENTF_LEFTUP, *centre);
  return true;
}

std::optional<std::u16string> OrdaneProgramTest::install() {
  if (!click(u"Install")) return std::nullopt;
  std::optional<std::u16string> text;
  waitUntil([&] { return (text = ce::windows::messageBoxText()).has_value(); });
  return text;
}

bool OrdaneProgramTest::dismissMessageBox() {
  return click(u"OK") && waitUntil([] { return !ce::windows::messageBoxText().has_value(); });
}

// A message box has an OK button too and lies on top, so it must be dismissed before this is
// called.
std::optional<int> OrdaneProgramTest::closeDialog() {
  if (!click(u"OK")) return std::nullopt;
  return waitForExit();
}

std::optional<int> OrdaneProgramTest::waitForExit() {
  if (running_.empty()) return std::nullopt;
  const ce::image::Program program = running_.back().program;
  if (!waitUntil([&] { return !ce::image::programRunning(program); })) return std::nullopt;
  // From here on dialogWindow() refers to the program started before this one, or is null.
  running_.pop_back();
  int exitCode = 0;
  ce::image::waitProgram(program, 1000, exitCode);
  return exitCode;
}

std::vector<std::string> OrdaneProgramTest::messageBoxLines() const {
  std::vector<std::string> lines;
  for (const ce::trace::Line& line : ce::trace::lines())
    if (line.kind == "msgbox") lines.push_back(line.text);
  return lines;
}

bool OrdaneProgramTest::waitUntil(const std::function<bool()>& done) {
  const DWORD start = GetTickCount();
  while (!done()) {
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps to 0.
    if (GetTickCount() - start > 10000) return false;
    Sleep(5);
  }
  return true;
}

}  // namespace installer_test
