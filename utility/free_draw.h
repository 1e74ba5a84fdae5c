// The full-screen FreeDraw window on which the user tries the panel: a grid, strokes in
// red, a yellow mark where a stroke starts and a green one where it ends.
#pragma once
#include <windows.h>

struct FreeDrawState {
  HWND window;
  HWND quitButton;
  LONG lastX;
  LONG lastY;
  LONG penDown;  // a press has been seen and not yet released
  LONG moved;    // the pointer moved since the press
};
extern struct FreeDrawState FreeDrawState;

BOOL CreateFreeDrawWindow(HINSTANCE instance);
ATOM RegisterFreeDrawClass(HINSTANCE instance);
void DrawTestGrid(HDC dc);
LRESULT CALLBACK FreeDrawWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
