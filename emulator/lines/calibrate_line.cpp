// calibrate: a patient user on the utility's nine-point run. It watches the framebuffer:
// a target is up when its green or red disc is drawn, finished when its mark turns yellow.
#include <algorithm>

#include <ce/scheduler.h>
#include <ce/clock.h>
#include <ce/screen.h>
#include <ce/windows_host.h>

#include "report/calibration_targets.h"
#include "machine/device_time.h"
#include "lines/hex_text.h"
#include "lines/line_handlers.h"
#include "lines/pen_timing.h"
#include "lines/window_summary.h"

namespace ce::cesim {
namespace {

constexpr uint32_t kGreenDisc = 0x00FF00;
constexpr uint32_t kRedDisc = 0xFF0000;
constexpr uint32_t kFinished = 0xFFFF00;
// The centre lies under the grid and the cross; this pixel is inside the outer disc only.
constexpr int kDiscOffset = 8;
constexpr uint32_t kTargetUpMs = 5000;  // the first blink step comes after 200 ms
// The 50 parameter writes take 2.5 s and more before the buttons come.
constexpr uint32_t kButtonsMs = 20000;

uint32_t colourAt(int x, int y) {
  x = std::clamp(x, 0, ce::screen::width() - 1);
  y = std::clamp(y, 0, ce::screen::height() - 1);
  return ce::screen::pixel(x, y) & 0xFFFFFF;
}

bool calibrationWindowUp() {
  for (const ce::windows::Info& w : ce::windows::list()) {
    if (w.className == u"Calibration") return true;
  }
  return false;
}

}  // namespace

Outcome perform(Session& s, const sc::Calibrate& line) {
  if (!s.controller.plugged()) return failed("expected a plugged controller for the pen");
  int w = ce::screen::width();
  int h = ce::screen::height();
  for (size_t i = 0; i < kCalibrationTargets.size(); ++i) {
    int px = targetPixel(w, kCalibrationTargets[i].x);
    int py = targetPixel(h, kCalibrationTargets[i].y);
    std::string name =
        "target " + std::to_string(i) + " at " + std::to_string(px) + "," + std::to_string(py);
    uint32_t disc = 0;
    Waited drawn = waitUntil(
        [&] {
          disc = colourAt(px + kDiscOffset, py + kDiscOffset);
          return disc == kGreenDisc || disc == kRedDisc;
        },
        kTargetUpMs);
    if (!drawn && !calibrationWindowUp()) {
      // Without the window the colour found is only what lies beneath.
      if (i == 0) {
        return failed(
            "expected the Calibration window (click \"9 points Linearization\" in Norvik "
            "first), found " +
            windowSummary() + stuckSuffix(drawn));
      }
      return failed("expected " + name + " to be drawn, found the Calibration window gone (" +
                    windowSummary() + ")" + stuckSuffix(drawn));
    }
    if (!drawn) {
      return failed("expected " + name + " to be drawn (a green or red disc) within " +
                    std::to_string(kTargetUpMs) + " ms, found " + hexColour(disc) +
                    stuckSuffix(drawn));
    }
    s.controller.penDown(px, py);
    Waited finished = waitUntil([&] { return colourAt(px, py) == kFinished; }, line.ms);
    s.controller.penUp();
    if (!finished) {
      return failed("expected " + name + " to turn yellow within " + std::to_string(line.ms) +
                    " ms of touch, found " + hexColour(colourAt(px, py)) + stuckSuffix(finished));
    }
    ce::sched::sleep(kLiftSettleMs);
  }
  Waited buttons = waitUntil(
      [] { return ce::windows::buttonCenter(u"Save") && ce::windows::buttonCenter(u"Canel"); },
      kButtonsMs);
  if (!buttons) {
    return failed("expected the buttons \"Save\" and \"Canel\" within " +
                  std::to_string(kButtonsMs) + " ms, found them missing" + stuckSuffix(buttons));
  }
  return std::nullopt;
}

}  // namespace ce::cesim
