// A small program of the device for the window system's tests. Its dialog's status line
// says what reached the dialog, so a test on another thread can read it.
#include <windows.h>

#include "test_program_ids.h"

namespace {

HWND gDialog;

void setStatus(LPCWSTR format, int value) {
  WCHAR text[64];
  wsprintfW(text, format, value);
  SetDlgItemTextW(gDialog, IDC_STATUS, text);
  OutputDebugStringW(text);
}

INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // No initial focus: keys go to the dialog itself until a control takes the focus.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_MESSAGE:
          setStatus(u"message %d", MessageBoxW(dialog, u"Hello from the test", u"GwesTest", MB_OK));
          return TRUE;
        case IDCANCEL:
          DestroyWindow(dialog);
          return TRUE;
        default:
          setStatus(u"command %d", LOWORD(wParam));
          return TRUE;
      }
    case WM_DESTROY:
      PostQuitMessage(7);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR,
                                                              int show) {
  gDialog = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_TEST), nullptr, TestDialogProc, 0);
  if (!gDialog) return 1;
  ShowWindow(gDialog, show);
  UpdateWindow(gDialog);
  HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCEL));
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    if (!TranslateAcceleratorW(msg.hwnd, accelerators, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  DestroyAcceleratorTable(accelerators);
  return static_cast<int>(msg.wParam);
}
