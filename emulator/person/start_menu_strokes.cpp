#include "person/start_menu_strokes.h"

#include <ce/windows_host.h>

namespace ce::cesim {
namespace {

bool contains(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The Start button lies under the point only when its taskbar is the window on top there
// (a full-screen program moves the taskbar to nothing, its button along with it).
bool onStartButton(const std::vector<ce::windows::Info>& windows, int x, int y) {
  const ce::windows::Info* top = nullptr;
  for (const ce::windows::Info& w : windows) {
    if (!w.parent && w.visible && contains(w.rect, x, y)) {
      top = &w;
      break;
    }
  }
  if (!top || top->className != u"HHTaskBar") return false;
  for (const ce::windows::Info& w : windows)
    if (w.parent == top->hwnd && w.visible && w.title == u"Start" && contains(w.rect, x, y))
      return true;
  return false;
}

bool menuAmong(const std::vector<ce::windows::Info>& windows) {
  for (const ce::windows::Info& w : windows)
    if (w.visible && w.className == u"StartMenu") return true;
  return false;
}

}  // namespace

bool startMenuOpen() {
  return menuAmong(ce::windows::list());
}

bool startMenuTakes(int x, int y) {
  const std::vector<ce::windows::Info> windows = ce::windows::list();
  return menuAmong(windows) || onStartButton(windows, x, y);
}

}  // namespace ce::cesim
