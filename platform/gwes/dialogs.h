// The dialog manager: dialogs from templates, their procedure contract, modal loops.
#pragma once
#include <functional>

#include "gwes/dialog_template.h"
#include "gwes/window_store.h"

namespace ce::gwes {

HWND createDialog(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc,
                  LPARAM param);
// Run messages for `dialog` (through IsDialogMessageW) until `done` says so; false when
// WM_QUIT came first (it is posted again for the outer loop).
bool runModalLoop(HWND dialog, const std::function<bool()>& done);
// Dialog base units (average character width and height) of the font of that pixel height.
SIZE baseUnitsFor(int fontPixelHeight);
// The dialog's visible, enabled WS_TABSTOP controls in tab order.
std::vector<HWND> tabStopsLocked(const Window& dialog);

}  // namespace ce::gwes
