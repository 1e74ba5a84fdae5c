// The host's entry, exported by its coredll.dll for pe_host.exe:
//   pe_host.exe play IMAGE SCENARIO TRACE   the scenario's inputs to the driver; what it did
//                                           in TRACE, as cesim's trace lines without times
//   pe_host.exe program IMAGE PROGRAM SCENARIO TRACE SHOTS
//                                           PROGRAM of the image (CE path) with the host in
//                                           its process; shots go to the folder SHOTS
//   pe_host.exe desktop-differences         the desktop's side of each CE difference
// After the scenario the host unplugs what is plugged and writes, as "end:unload", what the
// unload left (unload_state.h), and for a scenario on its own also the threads beyond the
// host's own.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ce_paths.h"
#include "desktop_differences.h"
#include "device_memory.h"
#include "host_log.h"
#include "program_launcher.h"
#include "scenario_player.h"
#include "text.h"
#include "unload_state.h"

namespace {

int threadsOfProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

// The USB stack's worker, which the first plug starts and which stays for the process.
constexpr int kHostThreads = 1;

int usage() {
  std::fprintf(stderr,
               "usage: pe_host.exe play IMAGE SCENARIO TRACE\n"
               "       pe_host.exe program IMAGE PROGRAM SCENARIO TRACE SHOTS\n"
               "       pe_host.exe desktop-differences\n");
  return 2;
}

}  // namespace

extern "C" __declspec(dllexport) int PeHostMain(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "desktop-differences") == 0)
    return pe_host::showDesktopDifferences();
  if (argc == 7 && std::strcmp(argv[1], "program") == 0)
    return pe_host::launchProgram(argv[2], argv[3], argv[4], argv[5], argv[6]);
  if (argc != 5 || std::strcmp(argv[1], "play") != 0) return usage();
  if (!pe_host::reserveDeviceMemory()) {
    std::fprintf(stderr, "pe_host: the device memory at 0x%08lX is taken\n",
                 static_cast<unsigned long>(pe_host::kDeviceMemoryBase));
    return 2;
  }
  pe_host::setImageRoot(pe_host::wide(argv[2]));
  if (!pe_host::openLog(argv[4])) {
    std::fprintf(stderr, "pe_host: %s: cannot be written\n", argv[4]);
    return 2;
  }
  const int before = threadsOfProcess();
  const int status = pe_host::playScenario(argv[3]);
  if (status != 0) return status;
  // What a detach and unload leave: stream devices still active, and threads beyond the
  // host's own (its USB worker and whatever ran before the first plug).
  Sleep(50);
  const int after = threadsOfProcess();
  pe_host::logLine("unload", pe_host::unloadState() + ", threads left beyond the host's own " +
                                 std::to_string(after - before - kHostThreads));
  return 0;
}
