// Inside the program's process: the lines before `run` are played at once (keys, panel,
// plug), the program's calls on stream devices are routed to the host, and a thread of the
// host plays the lines after `run` beside the program, on the device clock that follows the
// host's time, as a person at the device would. At the end the program's process ends, and
// HKEY_LOCAL_MACHINE\Drivers is written beside the trace (TRACE.reg, registry_dump.h).
#pragma once

namespace pe_host {

// What the launcher hands over: the strings lie one after the other, NUL-terminated.
struct ProgramArguments {
  char text[2048];
};

}  // namespace pe_host

// Runs in the program's process, on a thread the launcher starts there; 0 once the program
// may start, 2 when the lines before `run` failed.
extern "C" __declspec(dllexport) DWORD WINAPI PeHostProgramSession(LPVOID arguments);
