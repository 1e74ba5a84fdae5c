// The push buttons of the full-screen windows: 80 x 30 pixels at a given place.
#pragma once
#include <windows.h>

// Returns the button, or null when it could not be created.
HWND CreateChildButton(HWND parent, LPCWSTR text, int id, int x, int y);
