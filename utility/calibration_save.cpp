#include "calibration_save.h"

#include "calibration_state.h"
#include "child_button.h"
#include "command_client.h"
#include "linearization_table.h"
#include "resource.h"
#include "screen_units.h"
#include "taskbar.h"

void FinishCalibration(HWND window) {
  struct CalibrationState& s = CalibrationState;
  SetCrMode(FALSE);
  BuildLinearizationTable(s.points);
  // A failed write is not reported: the buttons are offered either way.
  WriteLinearizationTable(s.points);
  s.blinkCount = 0;
  s.active = 0;
  s.pointCount = 0;
  int w = ScreenWidth();
  int h = ScreenHeight();
  s.saveButton = CreateChildButton(window, u"Save", IDC_CALIB_SAVE, w - 130, h - 50);
  s.cancelButton = CreateChildButton(window, u"Canel", IDC_CALIB_CANCEL, w - 130, h - 90);
}

void CloseCalibration(HWND window, BOOL save) {
  if (save) SendPlCommand();
  SetCrMode(FALSE);
  DestroyWindow(window);
  RestoreTaskbar();
}
