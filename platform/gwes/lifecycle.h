// Making, showing, moving and destroying windows, and the activation that goes with it.
#pragma once
#include <memory>

#include "gwes/window_store.h"

namespace ce::gwes {

struct CreateParams {
  DWORD exStyle = 0;
  LPCWSTR className = nullptr;
  LPCWSTR title = nullptr;
  DWORD style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  HWND parent = nullptr;
  HMENU menu = nullptr;
  HINSTANCE instance = nullptr;
  LPVOID param = nullptr;
  std::shared_ptr<DialogState> dialog;  // set before WM_CREATE for dialog windows
  bool noActivate = false;
  bool desktop = false;
};
HWND createWindow(const CreateParams& params);

// The host thread of `queue` ended: its windows go without messages, its classes too.
void threadEnded(const std::shared_ptr<Queue>& queue);

// Put a top-level window at the top of its group (topmost or not), or `after` another.
bool reorderLocked(Window& w, HWND after);
// Hide: the area it covered is repainted by what lies beneath; focus and activation move.
void hideLocked(Window& w);
void activateLocked(Window& top);
// The owner if it can take it, else the topmost visible enabled top-level window.
void activateNextLocked(HWND preferred);

// Deliver a notification of the system: a direct call on the window's own thread,
// posted otherwise.
void notify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace ce::gwes
