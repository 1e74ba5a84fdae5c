// The STATIC class: text, bitmaps and icons.
#include "gdi/gdi_internal.h"
#include "gwes/classes.h"
#include "gwes/control_state.h"
#include "gwes/draw.h"
#include "gwes/metrics.h"
#include "gwes/painting.h"

namespace ce::gwes {

namespace {

DWORD typeOf(DWORD style) {
  return style & SS_TYPEMASK;
}

// A dialog template names the image of a picture control by resource id, given to the
// control as the text U+FFFF followed by the id.
LPCWSTR imageName(LPCWSTR text) {
  // The text {0xFFFF, 101} gives resource id 101. Null or empty text gives null, and create then
  // loads nothing.
  if (text && text[0] == 0xFFFF) return MAKEINTRESOURCEW(text[1]);
  return text && text[0] ? text : nullptr;
}

// A null handle or a failed query gives 0 by 0, which create takes as no size to adopt.
SIZE bitmapSize(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !GetObjectW(bitmap, sizeof(bm), &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

void create(HWND hwnd, const CREATESTRUCTW* cs) {
  DWORD type = typeOf(static_cast<DWORD>(cs->style));
  if (type != SS_BITMAP && type != SS_ICON) return;
  LPCWSTR name = imageName(cs->lpszName);
  HBITMAP bitmap = nullptr;
  HICON icon = nullptr;
  if (name && type == SS_BITMAP) bitmap = LoadBitmapW(cs->hInstance, name);
  if (name && type == SS_ICON) icon = LoadIconW(cs->hInstance, name);
  SIZE size = bitmap ? bitmapSize(bitmap) : SIZE{icon ? kIconSize : 0, icon ? kIconSize : 0};
  {
    std::lock_guard lock(store().mutex);
    Window* w = findLocked(hwnd);
    if (!w) return;
    // The text was only the picture's name, so it does not stay as the window's title.
    w->title.clear();
    ControlState& s = controlStateLocked(*w);
    s.bitmap = bitmap;
    s.icon = icon;
    // The control loaded the image itself, so releaseImage deletes it unless STM_SETIMAGE has put
    // another in its place first.
    s.ownsImage = true;
    // A picture control takes the size of its picture.
    if (size.cx && size.cy && !(w->style & SS_CENTERIMAGE)) {
      // The top left corner stays: with left at 10, a bitmap 32 wide puts right at 42.
      w->rect.right = w->rect.left + size.cx;
      w->rect.bottom = w->rect.top + size.cy;
    }
  }
}

// Takes the state out and resets it under the lock, then deletes the handles outside it, so
// whoever reads the state later finds no deleted handle.
void releaseImage(HWND hwnd) {
  ControlState s;
  {
    std::lock_guard lock(store().mutex);
    Window* w = findLocked(hwnd);
    if (!w) return;
    s = controlStateLocked(*w);
    controlStateLocked(*w) = ControlState{};
  }
  if (!s.ownsImage) return;
  if (s.bitmap) DeleteObject(s.bitmap);
  if (s.icon) DestroyIcon(s.icon);
}

LRESULT setImage(HWND hwnd, WPARAM type, HANDLE image) {
  std::lock_guard lock(store().mutex);
  Window* w = findLocked(hwnd);
  if (!w) return 0;
  ControlState& s = controlStateLocked(*w);
  HANDLE old;
  // Any type other than IMAGE_BITMAP counts as an icon, here and in STM_GETIMAGE.
  if (type == IMAGE_BITMAP) {
    old = s.bitmap;
    s.bitmap = static_cast<HBITMAP>(image);
  } else {
    old = s.icon;
    s.icon = static_cast<HICON>(image);
  }
  // The caller owns what it sets, and gets back what was there.
  s.ownsImage = false;
  invalidateLocked(*w, nullptr, true);
  return reinterpret_cast<LRESULT>(old);
}

void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even when the view can't be had; otherwise the area would stay
  // invalid and WM_PAINT would keep coming.
  HDC dc = BeginPaint(hwnd, &ps);
  ControlView v;
  if (controlView(hwnd, v)) {
    DWORD type = typeOf(v.style);
    draw::fill(dc, v.client, draw::kFace);
    if (type == SS_BITMAP && v.state.bitmap) {
      SIZE size = bitmapSize(v.state.bitmap);
      ce::gdi::drawBitmap(dc, v.state.bitmap, 0, 0, size.cx, size.cy);
    } else if (type == SS_ICON && v.state.icon) {
      // A picture type without its picture shows only the face colour, as does a type that is not
      // handled here.
      ce::gdi::drawIconScaled(dc, v.state.icon, 0, 0, kIconSize);
    } else if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) {
      UINT align = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
      // The text wraps at words within the client area, and DT_NOPREFIX draws an ampersand as it
      // stands.
      draw::text(dc, v.client, v.text, v.enabled ? draw::kText : draw::kDisabledText,
                 align | DT_WORDBREAK | DT_NOPREFIX, v.fontHeight, false, v.font);
    }
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      create(hwnd, reinterpret_cast<const CREATESTRUCTW*>(lParam));
      return 0;
    case WM_DESTROY:
      releaseImage(hwnd);
      return 0;
    case WM_PAINT:
      paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, since paint fills the whole client area itself; erasing
      // first would only flicker.
      return 1;
    case STM_SETIMAGE:
      return setImage(hwnd, wParam, reinterpret_cast<HANDLE>(lParam));
    case STM_GETIMAGE: {
      std::lock_guard lock(store().mutex);
      Window* w = findLocked(hwnd);
      if (!w) return 0;
      const ControlState& s = controlStateLocked(*w);
      return wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(s.bitmap)
                                    : reinterpret_cast<LRESULT>(s.icon);
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace ce::gwes
