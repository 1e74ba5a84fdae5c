// A program whose two threads take two critical sections in opposite orders: each holds
// one and waits for the other, for ever.
#include <windows.h>

namespace {

CRITICAL_SECTION first;
CRITICAL_SECTION second;

DWORD WINAPI FirstThenSecond(LPVOID) {
  EnterCriticalSection(&first);
  Sleep(10);
  EnterCriticalSection(&second);
  return 0;
}

DWORD WINAPI SecondThenFirst(LPVOID) {
  EnterCriticalSection(&second);
  Sleep(10);
  EnterCriticalSection(&first);
  return 0;
}

}  // namespace

extern "C" int WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  InitializeCriticalSection(&first);
  InitializeCriticalSection(&second);
  HANDLE threads[2] = {CreateThread(nullptr, 0, FirstThenSecond, nullptr, 0, nullptr),
                       CreateThread(nullptr, 0, SecondThenFirst, nullptr, 0, nullptr)};
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  return 0;
}
