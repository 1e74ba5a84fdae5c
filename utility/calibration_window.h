// The full-screen Calibration window: its class, creation, timer tick and the ends of a run.
#pragma once
#include <windows.h>

// 1 when the window was created and shown, else 0.
int CreateCalibrationWindow(HINSTANCE instance);
void RegisterCalibrationClass(HINSTANCE instance);
LRESULT CALLBACK CalibrationWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
