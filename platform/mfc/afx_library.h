// What the class library's own sources share.
#pragma once
#include <afxwin.h>

namespace ce::afx {

// The application object of the program running on this thread (set by AfxWinMain).
void setThreadApp(CWinApp* app);

// Takes the constructed, not yet running application object that lives in `module`; null
// when there is none.
CWinApp* claimApp(HMODULE module);

// Whether `address` lies in the image of `module`: the one thing the library asks of the
// system beyond its API. Each build defines it on its own side: platform/mfc/host for the
// emulated device, pe_build/ for a Windows build.
bool moduleHolds(HMODULE module, const void* address);

// Gives the application a name of its own copy of `length` characters of `text`: `owned`
// holds the copy (the one it held before is freed) and `shown` points to it.
void keepName(LPWSTR& owned, LPCTSTR& shown, const WCHAR* text, size_t length);

}  // namespace ce::afx
