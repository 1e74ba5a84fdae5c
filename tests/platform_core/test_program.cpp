// A program for the program runner's tests: it counts its starts in a global and reports
// the module path its threads see.
#include <windows.h>

namespace {

int starts = 0;
int constructed = 0;
WCHAR threadPath[MAX_PATH];

struct CountsConstruction {
  CountsConstruction() { ++constructed; }
} countsConstruction;

DWORD WINAPI ReadPath(LPVOID) {
  GetModuleFileNameW(nullptr, threadPath, MAX_PATH);
  return 0;
}

}  // namespace

extern "C" int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
  ++starts;
  WCHAR path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  HANDLE thread = CreateThread(nullptr, 0, ReadPath, nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  NKDbgPrintfW(u"Tiny: starts=%d constructed=%d path=%s thread=%s own=%d show=%d\r\n", starts,
               constructed, path, threadPath, instance == GetModuleHandleW(nullptr), show);
  return 40 + starts;
}
