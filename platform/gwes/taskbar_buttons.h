// The taskbar's buttons for the programs' windows, between Start and the clock, as the
// device's shell shows them: one per visible top-level window with a caption and no owner,
// in the order they came, so two windows that lie exactly on top of each other show as two.
// A press on one brings its window to the front.
#pragma once
#include "gwes/window_store.h"

namespace ce::gwes::taskbar_buttons {

// The message that makes the taskbar look at the windows again.
inline constexpr UINT kWindowsChanged = WM_APP + 1;

// The taskbar they are on, from its creation to its end (the shell's thread); null for none.
void attach(HWND taskbar);
// A top-level window came, went, showed or hid: the taskbar is told (store lock held).
void windowsChangedLocked();

// On the taskbar's thread. Looks at the windows again; true when the buttons changed.
bool refresh();
// Draws the buttons into the taskbar's client area `client`.
void paint(HDC dc, const RECT& client);
// A press at a point of the taskbar's client area; true when it was on a button.
bool press(POINT client);

}  // namespace ce::gwes::taskbar_buttons
