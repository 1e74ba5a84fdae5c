#include <windows.h>

#include "program_session.h"

#include <cstdio>
#include <string>
#include <vector>

#include "ce_behaviour.h"
#include "ce_paths.h"
#include "device_memory.h"
#include "host_log.h"
#include "registry_dump.h"
#include "scenario_player.h"
#include "stream_imports.h"
#include "text.h"
#include "unload_state.h"
#include "window_lines.h"

namespace {

std::string gHiveFile;

// The lines after `run`, then the end of the run: what the unload left, the registry as the
// program left it, and the program ends with the device.
DWORD WINAPI playBesideProgram(LPVOID player) {
  int status = static_cast<pe_host::Player*>(player)->playUntil("");
  pe_host::logLine("unload", pe_host::unloadState());
  if (!pe_host::dumpRegistry(L"Drivers", gHiveFile)) status = 2;
  ExitProcess(static_cast<UINT>(status));
}

std::vector<std::string> strings(const char* text, size_t size, size_t count) {
  std::vector<std::string> out;
  size_t at = 0;
  while (out.size() < count && at < size) {
    out.push_back(text + at);
    at += out.back().size() + 1;
  }
  return out;
}

}  // namespace

extern "C" DWORD WINAPI PeHostProgramSession(LPVOID arguments) {
  const pe_host::ProgramArguments& given = *static_cast<pe_host::ProgramArguments*>(arguments);
  const std::vector<std::string> a = strings(given.text, sizeof given.text, 4);
  if (a.size() != 4) return 2;
  if (!pe_host::reserveDeviceMemory()) {
    std::fprintf(stderr, "pe_host: the device memory at 0x%08lX is taken in the program\n",
                 static_cast<unsigned long>(pe_host::kDeviceMemoryBase));
    return 2;
  }
  pe_host::setImageRoot(pe_host::wide(a[0]));
  if (!pe_host::openLog(a[2])) return 2;
  pe_host::setShotFolder(a[3]);
  gHiveFile = a[2] + ".reg";
  pe_host::giveCeBehaviour(GetModuleHandleW(nullptr));
  pe_host::giveImagePaths(GetModuleHandleW(nullptr));
  pe_host::routeStreamDevices(GetModuleHandleW(nullptr));
  pe_host::Player* player = new pe_host::Player(true);  // lives as long as the program
  if (!player->open(a[1]) || player->playUntil("run") != 0) return 2;
  HANDLE thread = CreateThread(nullptr, 0, playBesideProgram, player, 0, nullptr);
  if (thread == nullptr) return 2;
  CloseHandle(thread);
  return 0;
}
