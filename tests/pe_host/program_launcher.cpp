#include "program_launcher.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "ce_paths.h"
#include "program_session.h"
#include "text.h"

namespace pe_host {
namespace {

constexpr DWORD kSessionStartMs = 60000;

int refuse(const std::string& why, HANDLE process) {
  std::fprintf(stderr, "pe_host: %s\n", why.c_str());
  if (process != nullptr) TerminateProcess(process, 2);
  return 2;
}

// Runs `routine` in the process on `argument` copied there; its exit code, or false.
bool runThere(HANDLE process, LPTHREAD_START_ROUTINE routine, const void* argument, size_t size,
              DWORD& exitCode) {
  void* remote = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (remote == nullptr || !WriteProcessMemory(process, remote, argument, size, nullptr))
    return false;
  HANDLE thread = CreateRemoteThread(process, nullptr, 0, routine, remote, 0, nullptr);
  if (thread == nullptr) return false;
  const bool ended = WaitForSingleObject(thread, kSessionStartMs) == WAIT_OBJECT_0;
  GetExitCodeThread(thread, &exitCode);
  CloseHandle(thread);
  return ended;
}

}  // namespace

int launchProgram(const std::string& image, const std::string& program, const std::string& scenario,
                  const std::string& trace, const std::string& shots) {
  setImageRoot(wide(image));
  std::wstring file = hostPath(wide(program));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(file.c_str(), nullptr, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &started))
    return refuse(utf8(file) + " does not start (error " + std::to_string(GetLastError()) + ")",
                  nullptr);

  // The host's library, by the file this process loaded it from.
  HMODULE host = GetModuleHandleW(L"coredll.dll");
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(host, path, MAX_PATH);
  LPTHREAD_START_ROUTINE load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
  DWORD loaded = 0;
  if (!runThere(started.hProcess, load, path, (lstrlenW(path) + 1) * sizeof(WCHAR), loaded) ||
      loaded == 0)
    return refuse("the host's coredll.dll does not load into " + program, started.hProcess);

  // Its session entry lies at the same offset from the library's base there as here.
  const uintptr_t offset =
      reinterpret_cast<uintptr_t>(reinterpret_cast<void*>(PeHostProgramSession)) -
      reinterpret_cast<uintptr_t>(host);
  LPTHREAD_START_ROUTINE session =
      reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<uintptr_t>(loaded) + offset);
  ProgramArguments arguments = {};
  size_t at = 0;
  for (const std::string* text : {&image, &scenario, &trace, &shots}) {
    if (at + text->size() + 1 > sizeof arguments.text)
      return refuse("paths too long", started.hProcess);
    std::memcpy(arguments.text + at, text->c_str(), text->size() + 1);
    at += text->size() + 1;
  }
  DWORD status = 2;
  if (!runThere(started.hProcess, session, &arguments, sizeof arguments, status) || status != 0)
    return refuse("the lines before `run` did not play in " + program, started.hProcess);

  ResumeThread(started.hThread);
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD exitCode = 2;
  GetExitCodeProcess(started.hProcess, &exitCode);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return static_cast<int>(exitCode);
}

}  // namespace pe_host
