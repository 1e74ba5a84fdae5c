// run, wait-for, wait-gone, expect window, expect no-window and expect msgbox.
#include <filesystem>

#include <ce/image.h>
#include <ce/utf8.h>
#include <ce/windows_host.h>

#include "machine/device_time.h"
#include "lines/failure_hints.h"
#include "lines/line_handlers.h"
#include "lines/screen_quiet.h"
#include "lines/window_summary.h"

namespace ce::cesim {

namespace {
// How long `run` lets a program take to put up its first window and paint it.
constexpr uint32_t kStartSettleMs = 5000;
}  // namespace

// The line returns once the program has put up a window and the screen has gone quiet (or
// the program ended), so the next line sees what the program shows first.
Outcome perform(Session&, const sc::Run& line) {
  ce::image::Program program;
  std::string error;
  std::string before = windowSignature();
  if (!ce::image::runProgram(ce::text::fromUtf8(line.path), program, error)) {
    // The error names the path; one that is not there is most likely misspelt.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ce::image::hostPath(ce::text::fromUtf8(line.path)), ec)) {
      error += "; " + imageProgramsHint();
    }
    return badInput("run: " + error);
  }
  waitForNewQuietScreen(before, kStartSettleMs);
  return std::nullopt;
}

Outcome perform(Session&, const sc::WaitFor& line) {
  std::u16string name = ce::text::fromUtf8(line.window);
  bool wanted = !line.gone;
  Waited waited = waitUntil([&] { return ce::windows::exists(name) == wanted; }, line.ms);
  if (waited) return std::nullopt;
  return failed("expected the window \"" + line.window + "\" " + (line.gone ? "to go" : "to come") +
                " within " + std::to_string(line.ms) + " ms, found " + windowSummary() +
                (line.gone ? "" : windowNearMiss(line.window)) + stuckSuffix(waited));
}

Outcome perform(Session&, const sc::ExpectWindow& line) {
  std::u16string name = ce::text::fromUtf8(line.window);
  if (holds([&] { return ce::windows::exists(name) == line.present; })) {
    return std::nullopt;
  }
  return failed(std::string(line.present ? "expected a window \"" : "expected no window \"") +
                line.window + "\", found " + windowSummary());
}

Outcome perform(Session&, const sc::ExpectMsgbox& line) {
  std::optional<std::u16string> text;
  if (holds([&] {
        text = ce::windows::messageBoxText();
        return text && ce::text::toUtf8(*text) == line.text;
      })) {
    return std::nullopt;
  }
  return failed("expected a message box \"" + line.text + "\", found " +
                (text ? "\"" + ce::text::toUtf8(*text) + "\"" : "none"));
}

}  // namespace ce::cesim
