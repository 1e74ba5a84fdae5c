// The platform taskbar, moved out of the way while a full-screen window is open.
#pragma once
#include <windows.h>

struct TaskbarState {
  HWND taskbarWindow;  // the "HHTaskBar" window found at the last hide; null when none
  RECT savedRect;      // its screen rectangle at the last hide that found one
};
extern struct TaskbarState TaskbarState;

void HideTaskbar();
void RestoreTaskbar();
