// The pen of a person at the device, as the window's mouse and the scenario's press, move
// and release lines hold it: on the panel of the plugged controller, so the driver and the
// calibration see real readings; with no controller plugged when it goes down, the window
// system's own mouse button. Every point is kept inside the screen.
#pragma once
#include <utility>

#include "machine/controller.h"

namespace ce::cesim {

class PersonPen {
 public:
  explicit PersonPen(Controller& controller) : controller_(controller) {}

  void down(int x, int y);
  // Nothing when the pen is up.
  void move(int x, int y);
  void up();
  bool held() const { return held_; }
  std::pair<int, int> position() const { return {x_, y_}; }

 private:
  void clamp(int& x, int& y) const;

  Controller& controller_;
  bool held_ = false;
  bool throughPanel_ = false;
  int x_ = 0, y_ = 0;
};

}  // namespace ce::cesim
