// The utility's message boxes: without owner window, one OK button.
#pragma once
#include <windows.h>

void ShowError(LPCWSTR text, LPCWSTR caption);
