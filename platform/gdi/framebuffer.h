// Drawing access to the one framebuffer behind ce::screen.
#pragma once
#include <functional>

#include "gdi/surface.h"

namespace ce::gdi {

// Runs `draw` on the screen's pixels under the screen's lock and counts a change.
void drawOnScreen(const std::function<void(const Surface&)>& draw);
// Runs `read` on the screen's pixels under the screen's lock.
void readScreen(const std::function<void(const Surface&)>& read);

}  // namespace ce::gdi
