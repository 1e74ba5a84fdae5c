// The decision stage after the ninth target: table build and write, "Save" and "Canel".
#pragma once
#include <windows.h>

// WM_CALIBRATION_DONE: leave raw mode, build and write the table, offer the two buttons;
// after a failed write, say so and offer only "Canel".
void FinishCalibration(HWND window);
// "Save" (with "PL") or "Canel": leave raw mode, close the window, bring the taskbar back.
void CloseCalibration(HWND window, BOOL save);
