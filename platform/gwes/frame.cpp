/*
 * Lays out and paints the part of a window outside its client area: frame, caption, icon, title
 * and caption buttons. captionButtonsLocked gives the button rectangles in screen coordinates, so
 * painting and pointer input agree on them. drawNonClient copies what it needs under the store's
 * lock, then draws without it in window coordinates.
 */
#include "gwes/frame.h"

#include "gdi/gdi_internal.h"
#include "gwes/draw.h"
#include "gwes/metrics.h"
#include "gwes/painting.h"

namespace ce::gwes {

namespace {

// Leaves two pixels of caption above and below a button, matching the offset of top below.
constexpr int kButtonHeight = kCaptionHeight - 4;
constexpr int kCloseWidth = 18;
constexpr int kOkWidth = 26;

}  // namespace

CaptionButtons captionButtonsLocked(const Window& w) {
  CaptionButtons b;
  if (!captionHeight(w)) return b;
  RECT wr = windowScreenRectLocked(w);
  int f = frameWidth(w);
  int top = wr.top + f + 2;
  // Buttons are placed from the right edge inwards. With a right edge of 200 and a frame of 3, the
  // close button spans 177 to 195 and OK 149 to 175. Without a close button, OK takes the corner,
  // from 169 to 195.
  int right = wr.right - f - 2;
  if (w.style & WS_SYSMENU) {
    b.hasClose = true;
    b.close = RECT{right - kCloseWidth, top, right, top + kButtonHeight};
    right = b.close.left - 2;
  }
  if (w.exStyle & WS_EX_CAPTIONOKBTN) {
    b.hasOk = true;
    b.ok = RECT{right - kOkWidth, top, right, top + kButtonHeight};
  }
  return b;
}

void drawNonClient(HWND hwnd) {
  RECT wr, client;
  Region region;
  int f, caption;
  bool active;
  std::u16string title;
  HICON icon;
  CaptionButtons buttons;
  {
    std::lock_guard lock(store().mutex);
    Window* w = findLocked(hwnd);
    if (!w) return;
    wr = windowScreenRectLocked(*w);
    client = clientScreenRectLocked(*w);
    f = frameWidth(*w);
    caption = captionHeight(*w);
    if (!f && !caption) return;
    // Cutting out the client area lets the code below fill the whole window rectangle without
    // touching client pixels.
    region = subtract(visibleRegionLocked(*w, false), client);
    active = store().active == hwnd;
    title = w->title;
    icon = w->iconSmall ? w->iconSmall : w->iconBig;
    buttons = captionButtonsLocked(*w);
  }
  if (region.empty()) return;
  // Window coordinates from here on.
  auto local = [&](RECT r) { return offset(r, -wr.left, -wr.top); };
  int width = wr.right - wr.left, height = wr.bottom - wr.top;
  HDC dc = ce::gdi::createWindowDC(POINT{wr.left, wr.top}, region);
  draw::fill(dc, RECT{0, 0, width, height}, draw::kFace);
  // A plain border is one dark line. A wider frame gets a light line inside the dark one.
  if (f == kBorder) {
    draw::outline(dc, RECT{0, 0, width, height}, draw::kDark);
  } else if (f) {
    draw::outline(dc, RECT{0, 0, width, height}, draw::kDark);
    draw::outline(dc, RECT{1, 1, width - 1, height - 1}, draw::kHighlight);
  }
  if (caption) {
    RECT bar{f, f, width - f, f + caption};
    draw::fill(dc, bar, active ? draw::kActiveCaption : draw::kInactiveCaption);
    RECT textRect{bar.left + 4, bar.top, bar.right - 4, bar.bottom};
    if (icon) {
      ce::gdi::drawIconScaled(dc, icon, bar.left + 2, bar.top + (caption - kSmallIconSize) / 2,
                              kSmallIconSize);
      // The icon starts 2 pixels into the bar and the text 4, so this shift leaves a gap of 4
      // between them.
      textRect.left += kSmallIconSize + 2;
    }
    // OK is tested first because it lies left of the close button when both exist, and the title
    // must end before the leftmost one.
    if (buttons.hasOk)
      textRect.right = local(buttons.ok).left - 2;
    else if (buttons.hasClose)
      textRect.right = local(buttons.close).left - 2;
    draw::text(dc, textRect, title, draw::kCaptionText, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
               fontPixelHeight(kDefaultFontPoints), true);
    if (buttons.hasClose) {
      RECT r = local(buttons.close);
      draw::fill(dc, r, draw::kFace);
      draw::edge(dc, r, true);
      // The uneven 5 and 6 allow for the exclusive right edge: in an 18 pixel button the stroke
      // runs from x 5 to 12, with five columns free on either side.
      draw::line(dc, r.left + 5, r.top + 4, r.right - 6, r.bottom - 5, draw::kDark, 2);
      draw::line(dc, r.right - 6, r.top + 4, r.left + 5, r.bottom - 5, draw::kDark, 2);
    }
    if (buttons.hasOk) {
      RECT r = local(buttons.ok);
      draw::fill(dc, r, draw::kFace);
      draw::edge(dc, r, true);
      draw::text(dc, r, u"OK", draw::kText, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                 fontPixelHeight(kDefaultFontPoints), true);
    }
  }
  ce::gdi::releaseWindowDC(dc);
}

}  // namespace ce::gwes
