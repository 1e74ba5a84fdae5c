// touch, drag, press and release: the pen on the panel of the plugged controller.
#include <algorithm>
#include <cmath>

#include <ce/scheduler.h>
#include <ce/clock.h>

#include "line_handlers.h"
#include "pen_timing.h"

namespace ce::cesim {
namespace {

// A drag of 20 ms makes 4 moves; one shorter than 10 ms makes a single move, straight to its end.
constexpr uint32_t kDragStepMs = 5;

Outcome noController() {
  return failed("expected a plugged controller for the pen (click and key need none)");
}

}  // namespace

// The sleep between down and up is the length of the touch; the one after the lift keeps the next
// line from starting at once.
Outcome perform(Session& s, const sc::Touch& line) {
  if (!s.controller.penDown(line.x, line.y)) return noController();
  ce::sched::sleep(line.ms);
  s.controller.penUp();
  ce::sched::sleep(kLiftSettleMs);
  return std::nullopt;
}

Outcome perform(Session& s, const sc::Drag& line) {
  if (!s.controller.penDown(line.x1, line.y1)) return noController();
  // At least one step, so the divisions below never divide by zero: 3 ms gives 1 step of 3 ms, 12
  // ms gives 2 of 6 ms.
  uint32_t steps = std::max<uint32_t>(1, line.ms / kDragStepMs);
  for (uint32_t i = 1; i <= steps; ++i) {
    ce::sched::sleep(line.ms / steps);
    // Counting from 1 skips the start, where the pen already is, and ends on t = 1, the exact end
    // point: x from 100 to 200 in 4 steps goes 125, 150, 175, 200.
    double t = static_cast<double>(i) / steps;
    s.controller.penMove(static_cast<int>(std::lround(line.x1 + t * (line.x2 - line.x1))),
                         static_cast<int>(std::lround(line.y1 + t * (line.y2 - line.y1))));
  }
  s.controller.penUp();
  ce::sched::sleep(kLiftSettleMs);
  return std::nullopt;
}

// Leaves the pen down when it returns; a release line lifts it.
Outcome perform(Session& s, const sc::Press& line) {
  if (!s.controller.penDown(line.x, line.y)) return noController();
  return std::nullopt;
}

Outcome perform(Session& s, const sc::Release&) {
  if (!s.controller.penUp()) return noController();
  ce::sched::sleep(kLiftSettleMs);
  return std::nullopt;
}

}  // namespace ce::cesim
