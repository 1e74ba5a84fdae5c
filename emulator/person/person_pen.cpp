/*
 * Plays one pen stroke through the controller's panel or, failing that, through the system mouse.
 * down() chooses the route, and move() and up() keep to it until the lift.
 */
#include "person/person_pen.h"

#include <windows.h>

#include <algorithm>

#include <ce/screen.h>

#include "person/pointer_input.h"

namespace ce::cesim {

void PersonPen::clamp(int& x, int& y) const {
  x = std::clamp(x, 0, ce::screen::width() - 1);
  y = std::clamp(y, 0, ce::screen::height() - 1);
}

void PersonPen::down(int x, int y) {
  clamp(x, y);
  x_ = x;
  y_ = y;
  // Chosen once a stroke: a controller plugged in halfway is used from the next down() on.
  throughPanel_ = controller_.penDown(x, y);
  if (!throughPanel_) mouseAt(MOUSEEVENTF_LEFTDOWN, x, y);
  held_ = true;
}

void PersonPen::move(int x, int y) {
  if (!held_) return;
  clamp(x, y);
  x_ = x;
  y_ = y;
  // A controller pulled out meanwhile leaves the window system's mouse.
  if (!throughPanel_ || !controller_.penMove(x, y)) mouseAt(0, x, y);
}

void PersonPen::up() {
  if (!held_) return;
  held_ = false;
  // The lift has no point of its own, so the mouse button goes up at the last one.
  if (!throughPanel_ || !controller_.penUp()) mouseAt(MOUSEEVENTF_LEFTUP, x_, y_);
}

}  // namespace ce::cesim
