// Visible regions, update regions, paint and window device contexts.
#include "gwes/painting.h"

#include <algorithm>

#include <ce/screen.h>

#include "gdi/gdi_internal.h"
#include "kernel/scheduler/platform_call.h"

namespace ce::gwes {

RECT screenBounds() {
  return RECT{0, 0, ce::screen::width(), ce::screen::height()};
}

// Starts from the window's own rectangle, narrows it going up the parent chain, then cuts away
// what lies in front. A hidden window or a parent that is not found gives an empty region.
Region visibleRegionLocked(const Window& w, bool client) {
  if (!isVisibleLocked(w)) return {};
  RECT base = client ? clientScreenRectLocked(w) : windowScreenRectLocked(w);
  Region region = intersect(Region{base}, screenBounds());
  auto cutVisible = [&](HWND h) {
    Window* other = findLocked(h);
    if (other && (other->style & WS_VISIBLE) && !other->destroying)
      region = subtract(region, windowScreenRectLocked(*other));
  };
  const Window* cur = &w;
  while (cur->parent) {
    Window* parent = findLocked(cur->parent);
    if (!parent) return {};
    // Each ancestor's client area clips the window, so a child reaching outside its parent shows
    // only the part inside.
    region = intersect(region, clientScreenRectLocked(*parent));
    if (cur->style & WS_CLIPSIBLINGS)
      for (HWND s : parent->children) {
        // The walk stops at the window itself, so only siblings listed before it, those above, cut
        // it. The style tested belongs to the current step: an ancestor with WS_CLIPSIBLINGS is
        // cut by its siblings too.
        if (s == cur->hwnd) break;
        cutVisible(s);
      }
    cur = parent;
  }
  // cur has reached the top-level window; the visible ones listed before it cover it, with no
  // WS_CLIPSIBLINGS test.
  for (HWND t : store().topLevels) {
    if (t == cur->hwnd) break;
    cutVisible(t);
  }
  for (HWND c : w.children) cutVisible(c);
  return region;
}

bool needsPaint(const Window& w) {
  return w.ncDirty || !w.update.empty();
}

void invalidateLocked(Window& w, const RECT* clientRect, bool erase) {
  RECT c = clientScreenRectLocked(w);
  RECT all{0, 0, c.right - c.left, c.bottom - c.top};
  // In a 100 x 50 client area {90, 40, 120, 60} becomes {90, 40, 100, 50}; a rectangle wholly
  // outside adds nothing and wakes nobody.
  RECT r = clientRect ? intersect(*clientRect, all) : all;
  if (isEmpty(r)) return;
  add(w.update, r);
  // Once requested, erasing stays due until BeginPaint takes the flag, even if later calls pass
  // false.
  w.erase = w.erase || erase;
  wakeLocked(w);
}

void markNonClientLocked(Window& w) {
  // With neither frame nor caption there is nothing to draw, and the flag alone would make
  // needsPaint true.
  if (!frameWidth(w) && !captionHeight(w)) return;
  w.ncDirty = true;
  wakeLocked(w);
}

void invalidateTreeLocked(Window& w) {
  for (HWND h : subtreeLocked(w.hwnd)) {
    Window* d = findLocked(h);
    if (!d || !isVisibleLocked(*d)) continue;
    invalidateLocked(*d, nullptr, true);
    markNonClientLocked(*d);
  }
}

void exposeLocked(const Region& area, HWND exclude) {
  for (auto& [h, owned] : store().windows) {
    Window& w = *owned;
    if (!isVisibleLocked(w)) continue;
    if (exclude && isAncestorLocked(exclude, h)) continue;
    Region part = intersect(visibleRegionLocked(w, false), area);
    if (part.empty()) continue;
    RECT c = clientScreenRectLocked(w);
    for (const RECT& r : intersect(part, c)) {
      // The exposed parts are in screen coordinates, but update regions are kept relative to the
      // client area.
      RECT local = offset(r, -c.left, -c.top);
      invalidateLocked(w, &local, true);
    }
    // What is left outside the client area belongs to the frame or caption.
    if (!subtract(part, c).empty()) markNonClientLocked(w);
  }
}

namespace {

// The part of the screen a live context of `w` draws on now.
Region drawableLocked(const Window& w, const Window::LiveDC& live) {
  Region visible = visibleRegionLocked(w, true);
  return live.paint ? intersect(visible, *live.paint) : visible;
}

// Creates a context of `w` and keeps it in step with what of `w` is visible until released:
// another thread may put a window over `w` while it draws.
HDC liveDCLocked(Window& w, std::optional<Region> paint) {
  Window::LiveDC live{nullptr, std::move(paint)};
  live.dc = ce::gdi::createWindowDC(clientOriginLocked(w), drawableLocked(w, live));
  if (live.dc) w.dcs.push_back(live);
  return live.dc;
}

bool releaseLiveDC(HWND hwnd, HDC dc) {
  {
    std::lock_guard lock(store().mutex);
    if (Window* w = findLocked(hwnd))
      std::erase_if(w->dcs, [&](const Window::LiveDC& live) { return live.dc == dc; });
  }
  return ce::gdi::releaseWindowDC(dc);
}

}  // namespace

void refreshDCsLocked() {
  for (auto& [h, w] : store().windows)
    for (const Window::LiveDC& live : w->dcs)
      ce::gdi::setVisibleRegion(live.dc, clientOriginLocked(*w), drawableLocked(*w, live));
}

}  // namespace ce::gwes

using namespace ce::gwes;

extern "C" HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  CE_PLATFORM_LEAF("BeginPaint");
  if (!lpPaint) return nullptr;
  bool nonClient, erase;
  Region update;  // screen coordinates
  {
    std::lock_guard lock(store().mutex);
    Window* w = checkLocked(hWnd);
    if (!w) return nullptr;
    nonClient = w->ncDirty;
    erase = w->erase;
    const POINT origin = clientOriginLocked(*w);
    update = offset(w->update, origin.x, origin.y);
    w->update.clear();
    w->ncDirty = false;
    w->erase = false;
  }
  if (nonClient) drawNonClient(hWnd);
  *lpPaint = PAINTSTRUCT{};
  Region paint;
  POINT origin;
  {
    std::lock_guard lock(store().mutex);
    Window* w = checkLocked(hWnd);
    if (!w) return nullptr;
    origin = clientOriginLocked(*w);
    paint = intersect(visibleRegionLocked(*w, true), update);
    lpPaint->hdc = liveDCLocked(*w, update);
  }
  if (!paint.empty()) lpPaint->rcPaint = offset(bounds(paint), -origin.x, -origin.y);
  lpPaint->fErase = TRUE;
  if (erase && !paint.empty())
    lpPaint->fErase = callWindowProc(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(lpPaint->hdc), 0)
                          ? FALSE
                          : TRUE;
  return lpPaint->hdc;
}

extern "C" BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  CE_PLATFORM_LEAF("EndPaint");
  if (!lpPaint || !lpPaint->hdc) return FALSE;
  return releaseLiveDC(hWnd, lpPaint->hdc) ? TRUE : FALSE;
}

extern "C" HDC WINAPI GetDC(HWND hWnd) {
  CE_PLATFORM_LEAF("GetDC");
  if (!hWnd) return ce::gdi::createWindowDC(POINT{0, 0}, Region{screenBounds()});
  std::lock_guard lock(store().mutex);
  Window* w = checkLocked(hWnd);
  return w ? liveDCLocked(*w, std::nullopt) : nullptr;
}

extern "C" int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  CE_PLATFORM_LEAF("ReleaseDC");
  if (!hDC) return 0;
  return releaseLiveDC(hWnd, hDC) ? 1 : 0;
}

extern "C" BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  CE_PLATFORM_LEAF("InvalidateRect");
  std::lock_guard lock(store().mutex);
  // A null window invalidates every top-level window with its visible descendants, in full and
  // with erasing, whatever lpRect and bErase say.
  if (!hWnd) {
    for (HWND h : store().topLevels)
      if (Window* w = findLocked(h)) invalidateTreeLocked(*w);
    return TRUE;
  }
  Window* w = checkLocked(hWnd);
  if (!w) return FALSE;
  invalidateLocked(*w, lpRect, bErase);
  return TRUE;
}

extern "C" BOOL WINAPI UpdateWindow(HWND hWnd) {
  CE_PLATFORM_LEAF("UpdateWindow");
  {
    std::lock_guard lock(store().mutex);
    Window* w = checkLocked(hWnd);
    if (!w) return FALSE;
    if (!needsPaint(*w) || !isVisibleLocked(*w)) return TRUE;
  }
  // Sent with the lock released, because handling WM_PAINT leads to BeginPaint, which takes it.
  SendMessageW(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}
