// What the emulator and the tests look at.
#include <ce/windows_host.h>

#include <algorithm>

#include "gwes/classes.h"
#include "gwes/frame.h"
#include "gwes/input.h"
#include "gwes/message_box.h"
#include "gwes/painting.h"

namespace ce::windows {

namespace {

using namespace ce::gwes;

// Every window, topmost first: each top-level window followed by its descendants.
std::vector<HWND> zOrderLocked() {
  std::vector<HWND> out;
  // The lambda takes itself as a parameter so that it can recurse. A parent is added before its
  // children.
  auto visit = [&](auto& self, HWND h) -> void {
    out.push_back(h);
    if (Window* w = findLocked(h))
      for (HWND c : w->children) self(self, c);
  };
  for (HWND h : store().topLevels) visit(visit, h);
  return out;
}

Info infoLocked(const Window& w) {
  return Info{
      w.hwnd, w.parent, w.cls->name, w.title, windowScreenRectLocked(w), isVisibleLocked(w)};
}

// The middle of a button, when a click there would reach it.
std::optional<POINT> showingCentreLocked(const Window& w, const RECT& r) {
  POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // Just the centre is tested. A button with visible edges but a covered centre yields nothing.
  // For a rectangle from 10 to 36 the centre's x is 23.
  for (const RECT& v : visibleRegionLocked(w, false))
    if (c.x >= v.left && c.x < v.right && c.y >= v.top && c.y < v.bottom) return c;
  return std::nullopt;
}

// Calls `visit(text, window, rect)` for every button of a visible window, topmost first: the
// caption's "OK" and BUTTON controls, until it returns true.
template <typename Visit>
void forEachClickableButtonLocked(Visit visit) {
  // The caller holds the store's lock, and it stays held during visit.
  for (HWND h : zOrderLocked()) {
    Window* w = findLocked(h);
    if (!w || !isVisibleLocked(*w)) continue;
    // Caption buttons are looked for on top-level windows alone, and before the window's own
    // BUTTON check.
    if (isTopLevel(*w)) {
      CaptionButtons b = captionButtonsLocked(*w);
      if (b.hasOk && visit(u"OK", *w, b.ok)) return;
    }
    if (equalsIgnoreCase(w->cls->name, u"BUTTON") &&
        visit(w->title, *w, windowScreenRectLocked(*w)))
      return;
  }
}

}  // namespace

std::vector<Info> list() {
  std::lock_guard lock(store().mutex);
  std::vector<Info> out;
  for (HWND h : zOrderLocked()) {
    Window* w = findLocked(h);
    // Windows being destroyed are left out. Hidden ones are listed, with their visibility in Info.
    if (!w || w->destroying) continue;
    out.push_back(infoLocked(*w));
  }
  return out;
}

std::optional<Press> pressAt(int x, int y) {
  std::lock_guard lock(store().mutex);
  // A window holding the capture gets the press wherever the point lies, so no hit test is made.
  // The loop climbs the parents to its outermost window.
  if (Window* captured = findLocked(store().capture)) {
    Window* top = captured;
    while (Window* parent = top->parent ? findLocked(top->parent) : nullptr) top = parent;
    return Press{infoLocked(*top), infoLocked(*captured), false};
  }
  Hit hit = hitTestLocked(POINT{x, y});
  Window* top = findLocked(hit.top);
  Window* target = findLocked(hit.target);
  // A disabled top-level window, such as the owner of a modal dialog, takes no press.
  if (!top || !target || (top->style & WS_DISABLED)) return std::nullopt;  // it goes nowhere
  // The last value is true when the press falls outside the client area, for example on the
  // caption.
  return Press{infoLocked(*top), infoLocked(*target), hit.area != HitArea::Client};
}

bool exists(std::u16string_view name) {
  std::lock_guard lock(store().mutex);
  // The title must match exactly, the class name regardless of case. Hidden windows count as well.
  for (auto& [h, w] : store().windows)
    if (!w->destroying && (w->title == name || equalsIgnoreCase(w->cls->name, name))) return true;
  return false;
}

std::optional<POINT> buttonCenter(std::u16string_view text) {
  std::lock_guard lock(store().mutex);
  std::optional<POINT> found;
  forEachClickableButtonLocked([&](std::u16string_view title, const Window& w, const RECT& r) {
    if (title != text) return false;
    found = showingCentreLocked(w, r);
    // A matching button whose centre is covered returns false, so the search goes on to a lower
    // button with the same text.
    return found.has_value();
  });
  return found;
}

std::vector<std::u16string> buttonTexts() {
  std::lock_guard lock(store().mutex);
  std::vector<std::u16string> texts;
  forEachClickableButtonLocked([&](std::u16string_view title, const Window& w, const RECT& r) {
    // A text shared by several buttons is listed once, at the place of the topmost one that can be
    // clicked.
    if (showingCentreLocked(w, r) && std::find(texts.begin(), texts.end(), title) == texts.end())
      texts.emplace_back(title);
    // Returning false keeps the walk going to the last button.
    return false;
  });
  return texts;
}

std::optional<std::u16string> messageBoxText() {
  std::lock_guard lock(store().mutex);
  // Top-level windows are stored topmost first, so with several message boxes open the uppermost
  // visible one gives the text.
  for (HWND h : store().topLevels) {
    Window* w = findLocked(h);
    if (w && w->messageBox && isVisibleLocked(*w)) return w->messageBox->text;
  }
  return std::nullopt;
}

}  // namespace ce::windows
