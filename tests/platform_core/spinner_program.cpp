// A program that reads the tick count once and then computes for ever without another
// platform call: it never gives the processor back.
#include <windows.h>

#include <atomic>

extern "C" int WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  std::atomic<DWORD> spins{GetTickCount()};
  for (;;) spins.fetch_add(1, std::memory_order_relaxed);
}
