// The person's actions that work the taskbar's Start menu. A recording leaves them out and
// writes the program the menu starts as a `run` line instead, which a replay repeats
// without the menu (its items move with the image's programs; a `run` does not).
#pragma once

namespace ce::cesim {

bool startMenuOpen();
// True while the Start menu is open, or when x,y (a screen pixel) lies on the Start button.
bool startMenuTakes(int x, int y);

}  // namespace ce::cesim
