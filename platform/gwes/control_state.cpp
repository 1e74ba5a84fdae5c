/*
 * Supplies the state of built-in controls and gathers what painting needs into one copy. State is
 * created on first access, so windows that never ask for it carry none. Painters call controlView,
 * which takes the store's lock, and then draw from the copy.
 */
#include "gwes/control_state.h"

#include "gwes/dialog_state.h"
#include "gwes/metrics.h"

namespace ce::gwes {

ControlState& controlStateLocked(Window& w) {
  if (!w.control) w.control = std::make_shared<ControlState>();
  return *w.control;
}

namespace {

// Controls draw with their dialog's font, else the default one.
int fontHeightLocked(const Window& w) {
  if (Window* parent = findLocked(w.parent); parent && parent->dialog && parent->dialog->fontHeight)
    return parent->dialog->fontHeight;
  return fontPixelHeight(kDefaultFontPoints);
}

}  // namespace

bool controlView(HWND hwnd, ControlView& view) {
  std::lock_guard lock(store().mutex);
  Window* w = findLocked(hwnd);
  if (!w) return false;
  view.style = w->style;
  view.text = w->title;
  RECT c = clientScreenRectLocked(*w);
  // Moves the rectangle to the client origin: screen columns 100 to 180 become 0 to 80.
  view.client = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  view.font = w->font;
  view.fontHeight = fontHeightLocked(*w);
  view.enabled = !(w->style & WS_DISABLED);
  view.state = controlStateLocked(*w);
  return true;
}

}  // namespace ce::gwes
