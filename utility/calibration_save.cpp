#include "calibration_save.h"

#include "calibration_state.h"
#include "child_button.h"
#include "command_client.h"
#include "error_message.h"
#include "linearization_table.h"
#include "resource.h"
#include "screen_units.h"
#include "taskbar.h"

void FinishCalibration(HWND window) {
  struct CalibrationState& s = CalibrationState;
  SetCrMode(FALSE);
  BuildLinearizationTable(s.points);
  TableWriteResult written = ReplaceLinearizationTable(s.points);
  s.blinkCount = 0;
  s.active = 0;
  s.pointCount = 0;
  // Told before the buttons appear, so that none can be pressed under the message.
  if (written == TABLE_NOT_WRITTEN)
    ShowError(TEXT("Error to write linearization table."), TEXT("Error!!!"));
  if (written == TABLE_DAMAGED)
    ShowError(TEXT("Error to restore linearization table."), TEXT("Error!!!"));
  int w = ScreenWidth();
  int h = ScreenHeight();
  // Only a table written whole may go into the flash.
  s.saveButton = written == TABLE_WRITTEN
                     ? CreateChildButton(window, TEXT("Save"), IDC_CALIB_SAVE, w - 130, h - 50)
                     : nullptr;
  s.cancelButton = CreateChildButton(window, TEXT("Canel"), IDC_CALIB_CANCEL, w - 130, h - 90);
}

void CloseCalibration(HWND window, BOOL save) {
  if (save) SendPlCommand();
  SetCrMode(FALSE);
  DestroyWindow(window);
  RestoreTaskbar();
}
