// What the desktop window's events are to the device: the left button and the mouse are
// the pen (inside the screen), a key is the device's key going down or up, F12 a
// screenshot, and Ctrl+Q or closing the window the end of the session.
#pragma once
#include <SDL.h>

#include <vector>

#include "script/scenario_script.h"

namespace ce::cesim {

class DesktopInputs {
 public:
  DesktopInputs(int width, int height) : width_(width), height_(height) {}
  // The inputs an event makes, none for most.
  std::vector<ce::scenario::WindowInput> take(const SDL_Event& event);

 private:
  std::vector<ce::scenario::WindowInput> key(const SDL_KeyboardEvent& event);

  int width_, height_;
  bool held_ = false;  // the pen is down
  int x_ = -1, y_ = -1;
};

}  // namespace ce::cesim
