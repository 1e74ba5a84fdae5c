// What the class library's own sources share. They include the public header without the
// program's part (WinMain), which belongs in each program's module.
#pragma once
#define CE_AFX_LIBRARY
#include <afxwin.h>

namespace ce::afx {

// The application object of the program running on this thread (set by AfxWinMain).
void setThreadApp(CWinApp* app);

// Takes the constructed, not yet running application object that lives in the same
// module as `moduleAddress`; null when there is none.
CWinApp* claimApp(const void* moduleAddress);

}  // namespace ce::afx
