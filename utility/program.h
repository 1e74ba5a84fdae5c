// The program instance handle: kept by CreateMainDialog, used by the full-screen windows
// for themselves and their buttons.
#pragma once
#include <windows.h>

extern HINSTANCE ProgramInstance;
