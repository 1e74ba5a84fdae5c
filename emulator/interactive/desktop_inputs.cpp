#include "interactive/desktop_inputs.h"

#include <algorithm>

#include "interactive/desktop_keys.h"

namespace ce::cesim {

namespace sc = ce::scenario;
using Kind = sc::WindowInput::Kind;

namespace {

std::vector<sc::WindowInput> one(Kind kind, int x = 0, int y = 0, uint8_t virtualKey = 0) {
  return {sc::WindowInput{kind, x, y, virtualKey, {}}};
}

}  // namespace

std::vector<sc::WindowInput> DesktopInputs::take(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      return one(Kind::quit);
    case SDL_MOUSEBUTTONDOWN: {
      const int x = event.button.x, y = event.button.y;
      // A press beside the screen (the window's margin) touches nothing.
      if (event.button.button != SDL_BUTTON_LEFT || held_ || x < 0 || y < 0 || x >= width_ ||
          y >= height_)
        break;
      held_ = true;
      x_ = x;
      y_ = y;
      return one(Kind::press, x, y);
    }
    case SDL_MOUSEMOTION: {
      if (!held_) break;
      const int x = std::clamp(event.motion.x, 0, width_ - 1);
      const int y = std::clamp(event.motion.y, 0, height_ - 1);
      if (x == x_ && y == y_) break;
      x_ = x;
      y_ = y;
      return one(Kind::move, x, y);
    }
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT || !held_) break;
      held_ = false;
      return one(Kind::release);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return key(event.key);
    default:
      break;
  }
  return {};
}

std::vector<sc::WindowInput> DesktopInputs::key(const SDL_KeyboardEvent& event) {
  const bool down = event.type == SDL_KEYDOWN;
  if ((event.keysym.mod & KMOD_CTRL) && event.keysym.sym == SDLK_q) {
    if (down) return one(Kind::quit);
    return {};
  }
  if (event.keysym.sym == SDLK_F12) {
    if (down && !event.repeat) return one(Kind::shot);
    return {};
  }
  if (event.repeat) return {};
  std::optional<uint8_t> vk = virtualKeyOfSdlKey(event.keysym.sym);
  if (!vk) return {};
  return one(down ? Kind::keyDown : Kind::keyUp, 0, 0, *vk);
}

}  // namespace ce::cesim
