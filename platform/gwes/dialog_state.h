// What the dialog manager keeps for a dialog window.
#pragma once
#include <windows.h>

namespace ce::gwes {

struct DialogState {
  DLGPROC proc = nullptr;
  LONG_PTR msgResult = 0;  // DWL_MSGRESULT
  LONG_PTR user = 0;       // DWL_USER
  bool ended = false;
  INT_PTR result = 0;
  int fontHeight = 0;  // pixels
  SIZE baseUnits{};    // dialog base units of its font
};

}  // namespace ce::gwes
