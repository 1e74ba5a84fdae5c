// What of a window is on screen, what needs painting, and the window's frame.
#pragma once
#include "gwes/window_store.h"

namespace ce::gwes {

RECT screenBounds();
// Screen rectangles of the window (client area or whole window) not covered by windows
// above it, by its children, or (WS_CLIPSIBLINGS) by siblings above it.
Region visibleRegionLocked(const Window& w, bool client);

// Add to the update region (client coordinates; nullptr for all of it).
void invalidateLocked(Window& w, const RECT* clientRect, bool erase);
// The window, its frame and every descendant need painting.
void invalidateTreeLocked(Window& w);
void markNonClientLocked(Window& w);
// `area` (screen) was uncovered: every window now showing part of it repaints that part.
// `exclude` and its descendants are left out.
void exposeLocked(const Region& area, HWND exclude);
// Keep live GetDC contexts clipped to what their windows show now.
void refreshDCsLocked();
bool needsPaint(const Window& w);

// Draw the caption and frame (called from BeginPaint on the window's thread).
void drawNonClient(HWND hwnd);

}  // namespace ce::gwes
