/*
 * Finds the Start menu and its button in the host's window list by title and class name.
 * startMenuTakes fetches the list once, so both of its tests judge the same snapshot.
 */
#include "start_menu_strokes.h"

#include <ce/windows_host.h>

namespace ce::cesim {
namespace {

bool onStartButton(const std::vector<ce::windows::Info>& windows, int x, int y) {
  for (const ce::windows::Info& w : windows) {
    if (!w.visible || w.title != u"Start" || x < w.rect.left || x >= w.rect.right ||
        y < w.rect.top || y >= w.rect.bottom)
      continue;
    // The title alone doesn't decide: the button's parent must also be the task bar.
    for (const ce::windows::Info& parent : windows)
      if (parent.hwnd == w.parent && parent.className == u"HHTaskBar") return true;
  }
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
  // While the menu is open every point counts, even one outside it.
  return menuAmong(windows) || onStartButton(windows, x, y);
}

}  // namespace ce::cesim
