// The program frame: entry, main dialog, its three actions and the right-click option.
#pragma once
#include <windows.h>

// Parameter 0x38 as last read from the controller.
extern WORD RightClickMode;

BOOL CreateMainDialog(HINSTANCE instance, int show);
INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void StartCalibration();
void OpenFreeDraw();
void ToggleRightClick(HWND dialog);
