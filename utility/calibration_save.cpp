#include "calibration_save.h"

#include "calibration_state.h"
#include "child_button.h"
#include "command_client.h"
#include "error_message.h"
#include "linearization_table.h"
#include "resource.h"
#include "screen_units.h"
#include "taskbar.h"

namespace {
// The controller now holds the new table up to the parameter that failed, so the pen may
// not reach "Canel" until a re-plug has brought back the table in its flash.
// The pieces join under the one prefix TEXT gives the first.
const WCHAR kTableNotWritten[] = TEXT(
    "Error to write linearization table. Touches may land far from the pen until the "
    "controller is plugged in again, which brings back the table saved in its flash. "
    "Then press Canel.");
}  // namespace

void FinishCalibration(HWND window) {
  struct CalibrationState& s = CalibrationState;
  SetCrMode(FALSE);
  BuildLinearizationTable(s.points);
  BOOL written = WriteLinearizationTable(s.points);
  s.blinkCount = 0;
  s.active = 0;
  s.pointCount = 0;
  // Told before the buttons appear, so that none can be pressed under the message.
  if (!written) ShowError(kTableNotWritten, TEXT("Error!!!"));
  int w = ScreenWidth();
  int h = ScreenHeight();
  // Only a table written whole may go into the flash.
  s.saveButton =
      written ? CreateChildButton(window, TEXT("Save"), IDC_CALIB_SAVE, w - 130, h - 50) : NULL;
  s.cancelButton = CreateChildButton(window, TEXT("Canel"), IDC_CALIB_CANCEL, w - 130, h - 90);
}

void CloseCalibration(HWND window, BOOL save) {
  if (save) SendPlCommand();
  SetCrMode(FALSE);
  DestroyWindow(window);
  RestoreTaskbar();
}
