// The registry keys through which the USB stack finds the touch driver.
#pragma once
#include <windows.h>

// Deletes and rewrites, under HKEY_LOCAL_MACHINE, the client key of both supported device
// identities with the driver's path below `folder` (the installer's folder, without
// trailing backslash), its stream prefix and index and the default settings. True when
// both keys were created with all their values. `hKey` holds each key while it is open
// and is null otherwise.
// A folder that would give a driver path too long for the platform writes nothing.
bool RegisterDriverKeys(LPCWSTR folder, HKEY& hKey);
