// What the emulator and the tests look at.
#include <ce/windows_host.h>

#include "gwes/classes.h"
#include "gwes/frame.h"
#include "gwes/message_box.h"

namespace ce::windows {

namespace {

using namespace ce::gwes;

// Every window, topmost first: each top-level window followed by its descendants.
std::vector<HWND> zOrderLocked() {
  std::vector<HWND> out;
  auto visit = [&](auto& self, HWND h) -> void {
    out.push_back(h);
    if (Window* w = findLocked(h))
      for (HWND c : w->children) self(self, c);
  };
  for (HWND h : store().topLevels) visit(visit, h);
  return out;
}

POINT centre(const RECT& r) {
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

std::vector<Info> list() {
  std::lock_guard lock(store().mutex);
  std::vector<Info> out;
  for (HWND h : zOrderLocked()) {
    Window* w = findLocked(h);
    if (!w || w->destroying) continue;
    out.push_back(Info{h, w->parent, w->cls->name, w->title, windowScreenRectLocked(*w),
                       isVisibleLocked(*w)});
  }
  return out;
}

bool exists(std::u16string_view name) {
  std::lock_guard lock(store().mutex);
  for (auto& [h, w] : store().windows)
    if (!w->destroying && (w->title == name || equalsIgnoreCase(w->cls->name, name))) return true;
  return false;
}

std::optional<POINT> buttonCenter(std::u16string_view text) {
  std::lock_guard lock(store().mutex);
  for (HWND h : zOrderLocked()) {
    Window* w = findLocked(h);
    if (!w || !isVisibleLocked(*w)) continue;
    if (isTopLevel(*w) && text == u"OK") {
      CaptionButtons b = captionButtonsLocked(*w);
      if (b.hasOk) return centre(b.ok);
    }
    if (equalsIgnoreCase(w->cls->name, u"BUTTON") && w->title == text)
      return centre(windowScreenRectLocked(*w));
  }
  return std::nullopt;
}

std::optional<std::u16string> messageBoxText() {
  std::lock_guard lock(store().mutex);
  for (HWND h : store().topLevels) {
    Window* w = findLocked(h);
    if (w && w->messageBox && isVisibleLocked(*w)) return w->messageBox->text;
  }
  return std::nullopt;
}

}  // namespace ce::windows
