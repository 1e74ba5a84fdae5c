// State of the built-in BUTTON and STATIC controls.
#pragma once
#include <windows.h>

#include "gwes/window_store.h"

namespace ce::gwes {

struct ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;    // drawn pressed
  bool tracking = false;  // a press is in progress (the button holds the capture)
  HBITMAP bitmap = nullptr;
  HICON icon = nullptr;
  bool ownsImage = false;  // loaded from the dialog template, deleted with the control
};

// What painting a control needs, taken under the lock.
struct ControlView {
  DWORD style = 0;
  std::u16string text;
  RECT client{};
  HFONT font = nullptr;
  int fontHeight = 0;  // pixels, when `font` is not set
  bool enabled = true;
  ControlState state;
};

ControlState& controlStateLocked(Window& w);
bool controlView(HWND hwnd, ControlView& view);

}  // namespace ce::gwes
