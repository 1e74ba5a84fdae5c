#include "main_dialog.h"

#include "calibration_state.h"
#include "calibration_window.h"
#include "command_client.h"
#include "error_message.h"
#include "free_draw.h"
#include "program.h"
#include "resource.h"
#include "taskbar.h"
#include "utp_commands.h"

HINSTANCE ProgramInstance = NULL;
WORD RightClickMode = 0;

namespace {

int RunMessageLoop() {
  HACCEL accelerators = LoadAcceleratorsW(ProgramInstance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
  MSG msg = {};
  // GetMessageW gives -1 on an error: end the loop then too, instead of spinning.
  while (GetMessageW(&msg, NULL, 0, 0) > 0) {
    if (!TranslateAcceleratorW(msg.hwnd, accelerators, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
  if (DeviceHandle == INVALID_HANDLE_VALUE && !OpenDevice()) {
    ShowError(TEXT("Error to open front panel driver"), TEXT("ERROR"));
    return 0;
  }
  if (!GetParameter(UTP_PARAM_ENABLE_RIGHT, RightClickMode)) {
    ShowError(TEXT("Error to get right mode"), TEXT("ERROR"));
    CloseDevice();
    return 0;
  }
  if (!CreateMainDialog(instance, show)) {
    CloseDevice();
    return 0;
  }
  int exitCode = RunMessageLoop();
  // The program runs inside the device's one process here: give the handle back.
  CloseDevice();
  return exitCode;
}

BOOL CreateMainDialog(HINSTANCE instance, int show) {
  ProgramInstance = instance;
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(instance, found) : NULL;
  const LPCDLGTEMPLATEW dialogTemplate =
      static_cast<LPCDLGTEMPLATEW>(loaded ? LockResource(loaded) : NULL);
  if (dialogTemplate == NULL) return FALSE;
  HWND dialog = CreateDialogIndirectParamW(instance, dialogTemplate, NULL, MainDialogProc, 0);
  if (dialog == NULL) return FALSE;
  ShowWindow(dialog, show);
  UpdateWindow(dialog);
  return TRUE;
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessageW(dialog, IDC_RIGHT_CLICK, BM_SETCHECK,
                          RightClickMode == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
      return FALSE;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(dialog, &ps);
      EndPaint(dialog, &ps);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == 'L' || wParam == 'l') {
        StartCalibration();
      } else if (wParam == 'F' || wParam == 'f') {
        OpenFreeDraw();
      }
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_FREE_DRAW:
          OpenFreeDraw();
          return 0;
        case IDC_LINEARIZATION:
          StartCalibration();
          return 0;
        case IDC_EXIT:
        case IDM_EXIT:
          DestroyWindow(dialog);
          return 0;
        case IDC_RIGHT_CLICK:
          ToggleRightClick(dialog);
          return 0;
      }
      return DefWindowProcW(dialog, message, wParam, lParam);
  }
  return DefWindowProcW(dialog, message, wParam, lParam);
}

void StartCalibration() {
  // A controller unplugged and plugged in again since the last exchange is reached anew.
  ReopenLostDevice();
  CalibrationState.active = 1;
  CalibrationState.pointCount = CALIBRATION_TARGETS;
  CalibrationState.currentPoint = 0;
  SendPdCommand();
  if (!SetCrMode(TRUE)) {
    ShowError(TEXT("Error to enter CR mode."), TEXT("Error!!!"));
    return;
  }
  if (!CreateCalibrationWindow(ProgramInstance)) {
    // No window will ever end this run: take the controller out of raw mode now, so that
    // the panel keeps working, and keep the taskbar.
    SetCrMode(FALSE);
    CalibrationState.active = 0;
    return;
  }
  HideTaskbar();
}

void OpenFreeDraw() {
  // Without the window nothing would bring a hidden taskbar back.
  if (CreateFreeDrawWindow(ProgramInstance)) HideTaskbar();
}

void ToggleRightClick(HWND dialog) {
  ReopenLostDevice();
  bool wanted = SendDlgItemMessageW(dialog, IDC_RIGHT_CLICK, BM_GETCHECK, 0, 0) == BST_CHECKED;
  SetParameter(UTP_PARAM_ENABLE_RIGHT, wanted ? 1 : 0);
  GetParameter(UTP_PARAM_ENABLE_RIGHT, RightClickMode);
  bool on = (RightClickMode & 1) != 0;
  // The box follows the value read back (or the earlier one when the read failed).
  if (on != wanted) {
    SendDlgItemMessageW(dialog, IDC_RIGHT_CLICK, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}
