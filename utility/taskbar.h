// The platform taskbar, moved out of the way while a full-screen window is open.
#pragma once
#include <windows.h>

struct TaskbarState {
  HWND taskbarWindow;  // the "HHTaskBar" window this program hid and has not yet put back
  RECT savedRect;      // its screen rectangle at the last hide that found it in place
};
extern struct TaskbarState TaskbarState;

// Moves the taskbar to 0 x 0 and keeps its place; a taskbar found hidden already is left
// to whoever hid it.
void HideTaskbar();
// Puts back what this program hid, once.
void RestoreTaskbar();
