// touch, drag, press and release: the pen on the panel of the plugged controller.
#include <algorithm>
#include <cmath>

#include <ce/scheduler.h>
#include <ce/clock.h>

#include "lines/line_handlers.h"
#include "lines/pen_timing.h"

namespace ce::cesim {
namespace {

constexpr uint32_t kDragStepMs = 5;

Outcome noController() {
  return failed("expected a plugged controller for the pen (click and key need none)");
}

}  // namespace

Outcome perform(Session& s, const sc::Touch& line) {
  if (!s.controller.penDown(line.x, line.y)) return noController();
  ce::sched::sleep(line.ms);
  s.controller.penUp();
  ce::sched::sleep(kLiftSettleMs);
  return std::nullopt;
}

Outcome perform(Session& s, const sc::Drag& line) {
  if (!s.controller.penDown(line.x1, line.y1)) return noController();
  uint32_t steps = std::max<uint32_t>(1, line.ms / kDragStepMs);
  for (uint32_t i = 1; i <= steps; ++i) {
    ce::sched::sleep(line.ms / steps);
    double t = static_cast<double>(i) / steps;
    s.controller.penMove(static_cast<int>(std::lround(line.x1 + t * (line.x2 - line.x1))),
                         static_cast<int>(std::lround(line.y1 + t * (line.y2 - line.y1))));
  }
  s.controller.penUp();
  ce::sched::sleep(kLiftSettleMs);
  return std::nullopt;
}

// press, move and release are the person's pen: on the panel, or with no controller the
// window system's mouse button, as the window's mouse is.
Outcome perform(Session& s, const sc::Press& line) {
  if (s.pen.held()) return failed("expected the pen up before press, found it down: release first");
  s.pen.down(line.x, line.y);
  return std::nullopt;
}

Outcome perform(Session& s, const sc::Move& line) {
  if (!s.pen.held()) return failed("expected the pen down for move: press first");
  s.pen.move(line.x, line.y);
  return std::nullopt;
}

Outcome perform(Session& s, const sc::Release&) {
  if (!s.pen.held()) return failed("expected the pen down for release: press first");
  s.pen.up();
  ce::sched::sleep(kLiftSettleMs);
  return std::nullopt;
}

}  // namespace ce::cesim
