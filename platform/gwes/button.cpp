// The BUTTON class: push buttons and check boxes.
#include "gwes/classes.h"
#include "gwes/control_state.h"
#include "gwes/draw.h"
#include "gwes/painting.h"

namespace ce::gwes {

namespace {

constexpr int kCheckBoxSize = 13;

// Radio buttons count too, so they share the check box drawing.
bool isCheckBox(DWORD style) {
  DWORD type = style & BS_TYPEMASK;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
         type == BS_AUTORADIOBUTTON;
}

void paintPushButton(HDC dc, const ControlView& v) {
  RECT r = v.client;
  draw::fill(dc, r, draw::kFace);
  // The default button gets a dark frame, and the rectangle shrinks by one pixel a side so that
  // the edge is drawn inside it.
  if ((v.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
    draw::outline(dc, r, draw::kDark);
    r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  draw::edge(dc, r, !v.state.pushed);
  RECT textRect = v.client;
  // The label moves one pixel right and down while pressed; it is placed from the full client
  // area, so the default frame does not shift it.
  if (v.state.pushed) textRect = offset(textRect, 1, 1);
  draw::text(dc, textRect, v.text, v.enabled ? draw::kText : draw::kDisabledText,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE, v.fontHeight, false, v.font);
}

void paintCheckBox(HDC dc, const ControlView& v) {
  draw::fill(dc, v.client, draw::kFace);
  // Centres the box vertically: in a client area 21 high, top is (21 - 13) / 2 = 4 and the box
  // covers rows 4 to 16.
  int top = (v.client.bottom - kCheckBoxSize) / 2;
  RECT box{0, top, kCheckBoxSize, top + kCheckBoxSize};
  draw::fill(dc, box, v.state.pushed ? draw::kFace : draw::kWindow);
  draw::edge(dc, box, false);
  if (v.state.check == BST_CHECKED) {
    // The tick is two strokes meeting at its lowest point. With the box top at 4 they run from (3,
    // 10) to (5, 12) and on to (10, 7).
    int x = box.left + 3, y = box.top + 6;
    draw::line(dc, x, y, x + 2, y + 2, draw::kDark, 2);
    draw::line(dc, x + 2, y + 2, x + 7, y - 3, draw::kDark, 2);
  }
  RECT textRect{kCheckBoxSize + 4, 0, v.client.right, v.client.bottom};
  draw::text(dc, textRect, v.text, v.enabled ? draw::kText : draw::kDisabledText,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE, v.fontHeight, false, v.font);
}

void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // A copy of the window's state, so drawing happens without holding the store's lock.
  ControlView v;
  if (controlView(hwnd, v)) {
    if (isCheckBox(v.style))
      paintCheckBox(dc, v);
    else
      paintPushButton(dc, v);
  }
  // Reached even when the window was not found, to pair with BeginPaint.
  EndPaint(hwnd, &ps);
}

// Change the state under the lock; repaint when it changed.
template <typename F>
void update(HWND hwnd, F change) {
  std::lock_guard lock(store().mutex);
  Window* w = findLocked(hwnd);
  if (!w) return;
  // This has to be a copy: the callback receives a reference to the same state, and comparing
  // against that would never show a change.
  ControlState before = controlStateLocked(*w);
  change(*w, controlStateLocked(*w));
  const ControlState& after = controlStateLocked(*w);
  // Tracking is left out because it does not affect how the button looks.
  if (before.check != after.check || before.pushed != after.pushed)
    invalidateLocked(*w, nullptr, true);
}

// The callback copies out the parent and id so that the notification goes out after update() has
// released the lock. If the window is gone, parent stays null and nothing is sent.
void click(HWND hwnd) {
  HWND parent = nullptr;
  UINT_PTR id = 0;
  update(hwnd, [&](Window& w, ControlState& s) {
    DWORD type = w.style & BS_TYPEMASK;
    // Only the auto types change here; a plain BS_CHECKBOX keeps its mark until someone sends
    // BM_SETCHECK.
    if (type == BS_AUTOCHECKBOX) s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    if (type == BS_AUTORADIOBUTTON) s.check = BST_CHECKED;
    parent = w.parent;
    id = w.id;
  });
  if (parent)
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
}

bool inside(HWND hwnd, LPARAM lParam) {
  RECT c;
  GetClientRect(hwnd, &c);
  // The coordinates are signed: with the mouse captured, a point one pixel left of the button
  // arrives as 0xFFFF and must read as -1, not 65535.
  int x = static_cast<SHORT>(LOWORD(lParam)), y = static_cast<SHORT>(HIWORD(lParam));
  return x >= 0 && y >= 0 && x < c.right && y < c.bottom;
}

}  // namespace

LRESULT CALLBACK buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background is erased, since both paint functions fill the whole client area
      // themselves.
      return 1;
    case WM_LBUTTONDOWN:
      // Capture keeps moves and the release coming here even when the pointer leaves the button.
      SetCapture(hwnd);
      SetFocus(hwnd);
      update(hwnd, [](Window&, ControlState& s) { s.pushed = s.tracking = true; });
      return 0;
    case WM_MOUSEMOVE: {
      bool in = inside(hwnd, lParam);
      update(hwnd, [&](Window&, ControlState& s) {
        // During a press the button pops up and down as the pointer leaves and returns; plain
        // hovering changes nothing.
        if (s.tracking) s.pushed = in;
      });
      return 0;
    }
    case WM_LBUTTONUP: {
      bool tracking = false;
      update(hwnd, [&](Window&, ControlState& s) {
        // Read before it is cleared: a release whose press did not start here is not a click.
        tracking = s.tracking;
        s.tracking = s.pushed = false;
      });
      if (!tracking) return 0;
      // Capture is given up before click(), so the parent's handler runs without this button
      // holding the mouse.
      if (GetCapture() == hwnd) ReleaseCapture();
      if (inside(hwnd, lParam)) click(hwnd);
      return 0;
    }
    case WM_KEYUP:
      if (wParam == VK_SPACE) click(hwnd);
      return 0;
    case BM_CLICK:
      click(hwnd);
      return 0;
    case BM_GETCHECK: {
      std::lock_guard lock(store().mutex);
      Window* w = findLocked(hwnd);
      return w ? controlStateLocked(*w).check : 0;
    }
    case BM_SETCHECK:
      update(hwnd, [&](Window&, ControlState& s) { s.check = static_cast<UINT>(wParam); });
      return 0;
    case BM_GETSTATE: {
      std::lock_guard lock(store().mutex);
      Window* w = findLocked(hwnd);
      if (!w) return 0;
      const ControlState& s = controlStateLocked(*w);
      // Combines both parts: checked (1) and pushed (4) give 5.
      return s.check | (s.pushed ? BST_PUSHED : 0);
    }
    case BM_SETSTATE:
      update(hwnd, [&](Window&, ControlState& s) { s.pushed = wParam != 0; });
      return 0;
    case BM_SETSTYLE:
      update(hwnd, [&](Window& w, ControlState&) {
        // Only the type bits are replaced, so flags such as WS_DISABLED survive.
        w.style = (w.style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
        // update() compares only check and pushed, so a change of style has to ask for the repaint
        // itself.
        invalidateLocked(w, nullptr, true);
      });
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace ce::gwes
