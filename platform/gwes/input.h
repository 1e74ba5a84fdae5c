// Pointer and keyboard input: one queue, worked off by the window system's input thread.
#pragma once
#include "gwes/window_store.h"

namespace ce::gwes {

enum class HitArea { None, Client, Caption, CloseButton, OkButton };

struct Hit {
  HWND top = nullptr;
  HWND target = nullptr;  // deepest visible enabled window at the point (client area)
  HitArea area = HitArea::None;
};

Hit hitTestLocked(POINT screen);

}  // namespace ce::gwes
