// The threads a client driver makes: its CreateThread import goes through the host, which
// keeps a handle of each, so that after the detach it can tell whether one still runs.
#pragma once
#include <windows.h>

namespace pe_host {

void watchThreadsOf(HMODULE driver);

// The threads the driver made that have not ended.
int driverThreadsRunning();

}  // namespace pe_host
