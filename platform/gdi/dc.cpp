// Creating, changing and releasing device contexts, and selecting objects into them.
#include "gdi/dc.h"

#include <utility>

#include "gdi/framebuffer.h"
#include "gdi/gdi_internal.h"
#include "kernel/scheduler/platform_call.h"

namespace ce::gdi {
namespace {

// Builds a DC with stock objects selected and returns its handle. A memory DC also gets a default
// bitmap; a window DC needs none, since onTarget sends it to the screen.
HGDIOBJ newDC(bool window, POINT origin, const std::vector<RECT>& visible) {
  DeviceContext dc;
  dc.window = window;
  dc.origin = origin;
  dc.visible = Region(visible);
  dc.pen = stockObject(BLACK_PEN);
  dc.brush = stockObject(WHITE_BRUSH);
  dc.font = stockObject(SYSTEM_FONT);
  if (!window) dc.bitmap = stockObject(kDefaultBitmap);
  // Each selection is counted on the object, and freeDC or SelectObject takes the count back
  // later.
  for (HGDIOBJ h : {dc.pen, dc.brush, dc.font, dc.bitmap})
    if (Object* o = findObject(h)) ++o->selections;
  return insertObject(Object{std::move(dc), false, 0});
}

// Deselects everything and frees the DC.
void freeDC(HDC handle, DeviceContext& dc) {
  for (HGDIOBJ h : {dc.pen, dc.brush, dc.font, dc.bitmap})
    if (Object* o = findObject(h)) --o->selections;
  // This goes last: dc lives in the entry being erased, so its slots must be read before.
  eraseObject(handle);
}

// The slot of `dc` that an object of this kind goes into, or null when it cannot be selected.
HGDIOBJ* slotFor(DeviceContext& dc, const Object& object) {
  if (std::holds_alternative<Pen>(object.value)) return &dc.pen;
  if (std::holds_alternative<Brush>(object.value)) return &dc.brush;
  if (std::holds_alternative<Font>(object.value)) return &dc.font;
  // A bitmap goes into one memory DC at a time.
  if (std::holds_alternative<Bitmap>(object.value) && !dc.window &&
      (object.stock || object.selections == 0))
    return &dc.bitmap;
  // Reached by a bitmap meant for a window DC or already selected elsewhere, and by kinds without
  // a slot, such as another DC.
  return nullptr;
}

// Picks the surface and coordinates for draw. A window DC uses the screen with its own origin and
// visible region; a memory DC uses its bitmap from (0, 0) with no region. If the bitmap's handle
// finds nothing, draw is not called and the caller is not told.
template <class Draw>
void onTarget(const DeviceContext& dc, bool changes, Draw&& draw) {
  if (dc.window) {
    auto run = [&](const Surface& s) {
      Canvas canvas(s, dc.origin, &dc.visible);
      draw(canvas);
    };
    if (changes)
      drawOnScreen(run);
    else
      readScreen(run);
    return;
  }
  if (Bitmap* bitmap = findAs<Bitmap>(dc.bitmap)) {
    Canvas canvas(bitmap->surface(), POINT{0, 0}, nullptr);
    draw(canvas);
  }
}

}  // namespace

DeviceContext* findDC(HDC handle) {
  return findAs<DeviceContext>(handle);
}

void drawOn(const DeviceContext& dc, const std::function<void(Canvas&)>& draw) {
  onTarget(dc, true, draw);
}

void readFrom(const DeviceContext& dc, const std::function<void(Canvas&)>& read) {
  onTarget(dc, false, read);
}

HDC createWindowDC(POINT origin, std::vector<RECT> visible) {
  auto guard = lockObjects();
  return static_cast<HDC>(newDC(true, origin, visible));
}

void setVisibleRegion(HDC handle, POINT origin, std::vector<RECT> visible) {
  auto guard = lockObjects();
  if (DeviceContext* dc = findDC(handle); dc && dc->window) {
    // Origin and region change under one lock, so a drawing call sees the old pair or the new one,
    // not a mix.
    dc->origin = origin;
    dc->visible = Region(visible);
  }
}

bool releaseWindowDC(HDC handle) {
  auto guard = lockObjects();
  DeviceContext* dc = findDC(handle);
  if (!dc || !dc->window) return false;
  freeDC(handle, *dc);
  return true;
}

}  // namespace ce::gdi

using namespace ce::gdi;

extern "C" {

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  CE_PLATFORM_LEAF("CreateCompatibleDC");
  auto guard = lockObjects();
  // The given DC is only checked and nothing is taken from it; null is accepted.
  if (hdc && !findDC(hdc)) return nullptr;
  return static_cast<HDC>(newDC(false, POINT{0, 0}, {}));
}

// Window DCs go back with ReleaseDC, never with DeleteDC.
BOOL WINAPI DeleteDC(HDC hdc) {
  CE_PLATFORM_LEAF("DeleteDC");
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  if (!dc || dc->window) return FALSE;
  freeDC(hdc, *dc);
  return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  CE_PLATFORM_LEAF("SelectObject");
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  Object* object = findObject(h);
  if (!dc || !object) return nullptr;
  // Reselecting a current object succeeds without touching the counts. An ordinary bitmap depends
  // on this: its count is already 1, so slotFor would refuse it.
  for (HGDIOBJ current : {dc->pen, dc->brush, dc->font, dc->bitmap})
    if (current == h) return h;
  HGDIOBJ* slot = slotFor(*dc, *object);
  if (!slot) return nullptr;
  HGDIOBJ previous = *slot;
  // A bitmap swapped out here drops from 1 to 0 and can then go into another DC.
  if (Object* old = findObject(previous)) --old->selections;
  ++object->selections;
  *slot = h;
  return previous;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  CE_PLATFORM_LEAF("SetTextColor");
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  if (!dc) return CLR_INVALID;
  // Masked to 24 bits, a colour set here can't equal CLR_INVALID, so that value still means
  // failure when it is later returned as the previous colour.
  return std::exchange(dc->textColour, color & 0xFFFFFF);
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  CE_PLATFORM_LEAF("SetBkColor");
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  if (!dc) return CLR_INVALID;
  return std::exchange(dc->bkColour, color & 0xFFFFFF);
}

int WINAPI SetBkMode(HDC hdc, int mode) {
  CE_PLATFORM_LEAF("SetBkMode");
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  // 0 is neither TRANSPARENT nor OPAQUE, so it can stand for failure.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->bkMode, mode);
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  CE_PLATFORM_LEAF("MoveToEx");
  auto guard = lockObjects();
  DeviceContext* dc = findDC(hdc);
  if (!dc) return FALSE;
  // The old position goes out before it is overwritten; lppt may be null.
  if (lppt) *lppt = dc->position;
  dc->position = POINT{x, y};
  return TRUE;
}

}  // extern "C"
