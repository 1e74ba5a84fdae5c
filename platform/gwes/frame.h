// The caption's buttons: where they are (for drawing, pointer input and the host API).
#pragma once
#include "gwes/window_store.h"

namespace ce::gwes {

struct CaptionButtons {
  bool hasClose = false;  // WS_SYSMENU: sends WM_CLOSE
  bool hasOk = false;     // WS_EX_CAPTIONOKBTN: sends WM_COMMAND IDOK
  RECT close{};           // screen coordinates
  RECT ok{};
};

CaptionButtons captionButtonsLocked(const Window& w);

}  // namespace ce::gwes
