#include "calibration_window.h"

#include "calibration_drawing.h"
#include "calibration_save.h"
#include "calibration_state.h"
#include "command_client.h"
#include "raw_packet.h"
#include "resource.h"
#include "screen_units.h"
#include "taskbar.h"

struct CalibrationState CalibrationState = {};

namespace {

const BYTE kTicksPerBlink = 10;
const LONG kTimeOutBlinks = 200;
const DWORD kReadCapacity = 10;

// Shared by the Esc and time-out ends, after their own first steps.
void EndRun(HWND window) {
  // The window goes first: leaving raw mode repeats its exchange up to four times with a 50 ms
  // wait each, and blocks this thread meanwhile.
  DestroyWindow(window);
  SetCrMode(FALSE);
  RestoreTaskbar();
  CalibrationState.active = 0;
}

void EndByEscape(HWND window) {
  KillTimer(window, CALIBRATION_TIMER_ID);
  EndRun(window);
}

void EndByTimeOut(HWND window) {
  EndRun(window);
  CalibrationState.blinkCount = 0;
  CalibrationState.pointCount = 0;
}

void Tick(HWND window) {
  struct CalibrationState& s = CalibrationState;
  s.tickCount += 1;
  HDC dc = GetDC(window);
  if (s.tickCount == kTicksPerBlink) {
    s.blinkCount += 1;
    // From its 30th contact packet on the target is taken and no longer blinks.
    if (s.pointCount == CALIBRATION_TARGETS && s.sampleCount < 30) {
      DrawTarget(dc, s.currentPoint, s.blinkCount % 2);
    }
    s.tickCount = 0;
  }
  DrawProgress(dc, s.blinkCount);
  BYTE received[kReadCapacity] = {};
  BYTE n = static_cast<BYTE>(ReadReplyPayload(received, kReadCapacity));
  for (BYTE i = 0; i < n && i < kReadCapacity; ++i) FeedRawByte(dc, received[i]);
  if (dc != NULL) ReleaseDC(window, dc);
  if (s.blinkCount > kTimeOutBlinks) EndByTimeOut(window);
}

void Paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (dc != NULL) {
    RECT client;
    HBRUSH background = CreateSolidBrush(CALIBRATION_BACKGROUND);
    if (background != NULL && GetClientRect(window, &client)) FillRect(dc, &client, background);
    if (background != NULL) DeleteObject(background);
    DrawCalibrationGrid(dc);
  }
  EndPaint(window, &ps);
}

}  // namespace

void RegisterCalibrationClass(HINSTANCE instance) {
  WNDCLASSW wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = CalibrationWndProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = TEXT("Calibration");
  // Fails from the second run on, when the class exists already.
  RegisterClassW(&wc);
}

int CreateCalibrationWindow(HINSTANCE instance) {
  struct CalibrationState& s = CalibrationState;
  RegisterCalibrationClass(instance);
  int w = ScreenWidth();
  int h = ScreenHeight();
  if (w <= 0 || h <= 0) return 0;
  const RawPacket emptyPacket = {};
  s.packet = emptyPacket;
  s.packetPos = 0;
  const CalibrationPoint origin = {0, 0};
  for (int e = 0; e < LINEARIZATION_ENTRIES; ++e) s.points[e] = origin;
  s.sampleCount = 0;
  s.window = CreateWindowExW(0, TEXT("Calibration"), TEXT("Calibration"), WS_VISIBLE, 0, 0, w, h,
                             NULL, NULL, instance, NULL);
  if (s.window == NULL) return 0;
  ShowWindow(s.window, SW_SHOW);
  SetForegroundWindow(s.window);
  if (!UpdateWindow(s.window)) {
    DestroyWindow(s.window);
    s.window = NULL;
    return 0;
  }
  return 1;
}

LRESULT CALLBACK CalibrationWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (CalibrationState.active == 1) {
        CalibrationState.timerId =
            SetTimer(window, CALIBRATION_TIMER_ID, CALIBRATION_TIMER_PERIOD_MS, NULL);
        // Without its timer the run could never go on: refuse the window.
        if (CalibrationState.timerId == 0) return -1;
        CalibrationState.blinkCount = 0;
        CalibrationState.tickCount = 0;
      }
      return 0;
    case WM_DESTROY:
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) EndByEscape(window);
      return 0;
    case WM_TIMER:
      Tick(window);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_CALIB_SAVE:
          CloseCalibration(window, TRUE);
          return 0;
        case IDC_CALIB_CANCEL:
          CloseCalibration(window, FALSE);
          return 0;
      }
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_CALIBRATION_DONE:
      FinishCalibration(window);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
