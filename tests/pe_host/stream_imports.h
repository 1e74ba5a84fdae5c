// A program's calls on a stream device ("UTP1:") reach the host's device manager, as on CE,
// where CreateFileW, DeviceIoControl and CloseHandle serve devices and files alike: the
// program's imports of the three point here, and everything that is not a stream device goes
// on to the desktop's own functions.
#pragma once
#include <windows.h>

namespace pe_host {

// The program module's import table is redirected; false when it imports none of them.
bool routeStreamDevices(HMODULE program);

}  // namespace pe_host
