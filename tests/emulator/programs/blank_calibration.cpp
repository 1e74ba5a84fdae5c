// A program of a test image that puts up a full-screen window of the utility's class
// "Calibration" and draws nothing on it but its black background: no target ever comes.
#include <windows.h>

extern "C" __attribute__((visibility("default"))) int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR,
                                                              int show) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = u"Calibration";
  if (!RegisterClassW(&wc)) return 1;
  HWND window =
      CreateWindowExW(0, u"Calibration", u"Blank", WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                      GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
  if (!window) return 2;
  ShowWindow(window, show);
  UpdateWindow(window);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
  return static_cast<int>(msg.wParam);
}
