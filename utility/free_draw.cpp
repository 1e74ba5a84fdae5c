#include "free_draw.h"

#include "child_button.h"
#include "drawing_tools.h"
#include "resource.h"
#include "screen_units.h"
#include "taskbar.h"

struct FreeDrawState FreeDrawState = {};

namespace {

const COLORREF kBackground = 0x808080;
const COLORREF kGrid = 0xFFFFFF;
const COLORREF kStroke = 0x0000FF;
const COLORREF kStartMark = 0x00FFFF;
const COLORREF kEndMark = 0x008000;

// The 2 x 2 pixels at x - 1..x, y - 1..y.
void DrawMark(HDC dc, int x, int y, COLORREF colour) {
  SelectedPen pen(dc, 1, colour);
  // Rectangle leaves out its right and bottom edges. For x = 100, y = 50 it covers 99..100 by
  // 49..50, which is all outline, so the pen alone gives the colour.
  Rectangle(dc, x - 1, y - 1, x + 1, y + 1);
}

// Starts at the last stored point, so callers must update lastX and lastY after this call, not
// before.
void DrawStroke(HDC dc, int x, int y) {
  SelectedPen pen(dc, 1, kStroke);
  DrawLine(dc, FreeDrawState.lastX, FreeDrawState.lastY, x, y);
}

void OnCreate(HWND window) {
  // The button is 80 x 30, which leaves 50 pixels to its right and 60 below: on an 800 x 480
  // screen it spans 670..750 by 390..420.
  int w = ScreenWidth();
  int h = ScreenHeight();
  // The window opens also when its button cannot be made.
  FreeDrawState.quitButton =
      CreateChildButton(window, TEXT("Quit"), IDC_FREE_DRAW_QUIT, w - 130, h - 90);
}

void OnPaint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (dc != NULL) {
    RECT client;
    if (GetClientRect(window, &client)) {
      HBRUSH brush = CreateSolidBrush(kBackground);
      if (brush != NULL) {
        HGDIOBJ previous = SelectObject(dc, brush);
        FillRect(dc, &client, brush);
        if (previous != NULL) SelectObject(dc, previous);
        DeleteObject(brush);
      }
    }
    DrawTestGrid(dc);
  }
  EndPaint(window, &ps);
}

void OnPress(HWND window, WPARAM keys, int x, int y) {
  // A press with any further key or button held is no stroke.
  if (keys != MK_LBUTTON) return;
  FreeDrawState.lastX = x;
  FreeDrawState.lastY = y;
  HDC dc = GetDC(window);
  if (dc != NULL) {
    DrawMark(dc, x, y, kStartMark);
    ReleaseDC(window, dc);
  }
  FreeDrawState.penDown = 1;
}

void OnMove(HWND window, int x, int y) {
  if (FreeDrawState.penDown != 1) return;
  HDC dc = GetDC(window);
  if (dc != NULL) {
    DrawStroke(dc, x, y);
    ReleaseDC(window, dc);
  }
  FreeDrawState.lastX = x;
  FreeDrawState.lastY = y;
  FreeDrawState.moved = 1;
}

void OnRelease(HWND window, int x, int y) {
  if (FreeDrawState.moved == 1) {
    HDC dc = GetDC(window);
    if (dc != NULL) {
      DrawStroke(dc, x, y);
      DrawMark(dc, x, y, kEndMark);
      ReleaseDC(window, dc);
    }
  }
  FreeDrawState.penDown = 0;
  FreeDrawState.moved = 0;
}

}  // namespace

ATOM RegisterFreeDrawClass(HINSTANCE instance) {
  WNDCLASSW wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = FreeDrawWndProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = TEXT("FreeDraw");
  return RegisterClassW(&wc);
}

BOOL CreateFreeDrawWindow(HINSTANCE instance) {
  // From the second opening on the class exists already and registering fails.
  RegisterFreeDrawClass(instance);
  int w = ScreenWidth();
  int h = ScreenHeight();
  if (w <= 0 || h <= 0) return FALSE;
  HWND window = CreateWindowExW(0, TEXT("FreeDraw"), TEXT("FreeDraw"), WS_VISIBLE, 0, 0, w, h, NULL,
                                NULL, instance, NULL);
  FreeDrawState.window = window;
  if (window == NULL) return FALSE;
  if (!SetWindowPos(window, HWND_TOPMOST, 0, 0, w, h, SWP_SHOWWINDOW)) {
    DestroyWindow(window);
    return FALSE;
  }
  ShowWindow(window, SW_SHOW);
  if (!UpdateWindow(window)) {
    DestroyWindow(window);
    return FALSE;
  }
  return TRUE;
}

// On a w x h screen, a line across it at `units` (in 1/2048) of its height, and one down it
// at `units` of its width.
void DrawGridRow(HDC dc, int w, int h, int units) {
  const int y = UnitsToPixels(h, units);
  DrawLine(dc, 0, y, w, y);
}

void DrawGridColumn(HDC dc, int w, int h, int units) {
  const int x = UnitsToPixels(w, units);
  DrawLine(dc, x, 0, x, h);
}

void DrawTestGrid(HDC dc) {
  int w = ScreenWidth();
  int h = ScreenHeight();
  SelectedPen pen(dc, 2, kGrid);
  DrawGridRow(dc, w, h, 102);
  DrawGridRow(dc, w, h, 1945);
  DrawGridColumn(dc, w, h, 102);
  DrawGridColumn(dc, w, h, 1945);
  DrawLine(dc, w >> 1, 0, w >> 1, h);
  DrawLine(dc, 0, h >> 1, w, h >> 1);
  DrawGridColumn(dc, w, h, 563);
  DrawGridColumn(dc, w, h, 1484);
  DrawGridRow(dc, w, h, 563);
  DrawGridRow(dc, w, h, 1484);
}

LRESULT CALLBACK FreeDrawWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // These are coordinates for the mouse messages only; the other cases do not use them.
  int x = LOWORD(lParam);
  int y = HIWORD(lParam);
  switch (message) {
    case WM_CREATE:
      OnCreate(window);
      return 0;
    case WM_PAINT:
      OnPaint(window);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_FREE_DRAW_QUIT) {
        DestroyWindow(window);
        return 0;
      }
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
      OnPress(window, wParam, x, y);
      return 0;
    case WM_MOUSEMOVE:
      OnMove(window, x, y);
      return 0;
    case WM_LBUTTONUP:
      OnRelease(window, x, y);
      return 0;
    // Restoring here covers every way the window is destroyed, not just the Quit button.
    case WM_DESTROY:
      RestoreTaskbar();
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
