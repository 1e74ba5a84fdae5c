// What the Calibration window draws: the grid, the blinking target, the finished mark and
// the time-out bar. Every operation reads the screen size again.
#pragma once
#include <windows.h>

#define CALIBRATION_BACKGROUND RGB(0, 87, 0)

// Target position in 1/2048 screen units, y counted downward.
POINT GetTargetPosition(int index);

void DrawCalibrationGrid(HDC dc);
// Phase 1: black outlines, green disc, red centre; phase 0: white outlines, red disc, green centre.
void DrawTarget(HDC dc, int index, int phase);
void DrawTargetDone(HDC dc, int index);
// The time-out bar along the bottom, `steps` of 200 of the width.
void DrawProgress(HDC dc, LONG steps);
void ClearProgress(HDC dc);
