// Pointer input of a core-only build, which has no window system: the events are traced,
// as the full build traces them before it moves the pointer.
#include <windows.h>

#include <cstdio>

#include "ce/trace.h"

extern "C" void WINAPI mouse_event(DWORD dwFlags, DWORD dx, DWORD dy, DWORD dwData,
                                   ULONG_PTR dwExtraInfo) {
  char text[48];
  std::snprintf(text, sizeof text, "mouse_event 0x%X %u %u", static_cast<unsigned>(dwFlags),
                static_cast<unsigned>(dx), static_cast<unsigned>(dy));
  ce::trace::emit("pointer", text);
}
