// Device contexts: finding one behind a handle and reaching its pixels.
#pragma once
#include <functional>

#include "gdi/canvas.h"
#include "gdi/objects.h"

namespace ce::gdi {

// The live DC behind a handle, or null. Needs lockObjects().
DeviceContext* findDC(HDC handle);

// Runs `draw` on what the DC draws into: the screen (under its lock, clipped to the DC's
// visible region) or the memory DC's bitmap. Needs lockObjects().
void drawOn(const DeviceContext& dc, const std::function<void(Canvas&)>& draw);
// The same for reading only: the screen is not counted as changed.
void readFrom(const DeviceContext& dc, const std::function<void(Canvas&)>& read);

}  // namespace ce::gdi
