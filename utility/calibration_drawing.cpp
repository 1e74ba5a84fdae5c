#include "calibration_drawing.h"

#include "calibration_state.h"
#include "drawing_tools.h"
#include "screen_units.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kYellow = RGB(255, 255, 0);
const COLORREF kTimeOutBar = RGB(225, 0, 0);
const COLORREF kClearedBar = RGB(128, 128, 128);

const int kNear = 102;  // the outer target lines, in 1/2048
const int kMiddle = 1024;
const int kFar = 1946;

// Serpentine: bottom row left to right, middle row right to left, top row left to right.
const POINT kTargets[CALIBRATION_TARGETS] = {{kNear, kFar},   {kMiddle, kFar},    {kFar, kFar},
                                             {kFar, kMiddle}, {kMiddle, kMiddle}, {kNear, kMiddle},
                                             {kNear, kNear},  {kMiddle, kNear},   {kFar, kNear}};

POINT TargetPixels(int index) {
  POINT units = GetTargetPosition(index);
  const POINT pixels = {UnitsToPixels(ScreenWidth(), units.x),
                        UnitsToPixels(ScreenHeight(), units.y)};
  return pixels;
}

void Disc(HDC dc, POINT centre, int radius) {
  Ellipse(dc, centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius);
}

// Outer disc of radius 15 and inner disc of radius 5, both outlined with the same pen.
void TwoDiscs(HDC dc, POINT centre, COLORREF outline, COLORREF outer, COLORREF inner) {
  // The pen spans both discs, while the braces end the outer brush's scope before the inner one is
  // selected. The larger disc goes first, or it would hide the smaller.
  SelectedPen pen(dc, 2, outline);
  {
    SelectedBrush brush(dc, outer);
    Disc(dc, centre, 15);
  }
  SelectedBrush brush(dc, inner);
  Disc(dc, centre, 5);
}

void Bar(HDC dc, COLORREF colour, int length) {
  int y = ScreenHeight() - 5;
  SelectedPen pen(dc, 5, colour);
  DrawLine(dc, 0, y, length, y);
}

}  // namespace

POINT GetTargetPosition(int index) {
  if (index < 0 || index >= CALIBRATION_TARGETS) {
    const POINT none = {0, 0};
    return none;
  }
  return kTargets[index];
}

void DrawCalibrationGrid(HDC dc) {
  int w = ScreenWidth();
  int h = ScreenHeight();
  // Rows are scaled by the height and columns by the width; the centre lines run only between the
  // outer ones.
  int a = UnitsToPixels(h, kNear);
  int b = UnitsToPixels(h, kFar);
  int c = UnitsToPixels(w, kNear);
  int d = UnitsToPixels(w, kFar);
  SelectedPen pen(dc, 2, kWhite);
  DrawLine(dc, 0, a, w, a);
  DrawLine(dc, 0, b, w, b);
  DrawLine(dc, c, 0, c, h);
  DrawLine(dc, d, 0, d, h);
  DrawLine(dc, w >> 1, a, w >> 1, b);
  DrawLine(dc, c, h >> 1, d, h >> 1);
}

void DrawTarget(HDC dc, int index, int phase) {
  POINT p = TargetPixels(index);
  if (phase == 1) {
    TwoDiscs(dc, p, kBlack, kGreen, kRed);
  } else {
    TwoDiscs(dc, p, kWhite, kRed, kGreen);
  }
  SelectedPen cross(dc, 1, kWhite);
  DrawLine(dc, p.x - 18, p.y, p.x + 18, p.y);
  DrawLine(dc, p.x, p.y - 18, p.x, p.y + 18);
}

void DrawTargetDone(HDC dc, int index) {
  POINT p = TargetPixels(index);
  {
    // The cross reaches 18 pixels out, beyond the disc's 15, so its arms must be wiped before the
    // mark is drawn.
    SelectedPen pen(dc, 2, CALIBRATION_BACKGROUND);
    SelectedBrush brush(dc, CALIBRATION_BACKGROUND);
    Rectangle(dc, p.x - 18, p.y - 18, p.x + 18, p.y + 18);
  }
  TwoDiscs(dc, p, kWhite, kYellow, kYellow);
}

void DrawProgress(HDC dc, LONG steps) {
  // Multiplying first keeps the fraction: 50 steps on a width of 240 give 12000 / 200 = 60 pixels.
  Bar(dc, kTimeOutBar, (steps * ScreenWidth()) / 200);
}

void ClearProgress(HDC dc) {
  Bar(dc, kClearedBar, ScreenWidth());
}
