#include "ce_behaviour.h"

#include <atomic>
#include <cstdio>

#include "host_log.h"
#include "import_patch.h"

namespace pe_host {
namespace {

LPCWSTR relativeToRoot(LPCWSTR path) {
  while (path != nullptr && *path == L'\\') ++path;
  return path;
}

}  // namespace

LONG WINAPI ceRegOpenKeyExW(HKEY root, LPCWSTR path, DWORD options, REGSAM, PHKEY key) {
  return RegOpenKeyExW(root, relativeToRoot(path), options, KEY_ALL_ACCESS, key);
}

LONG WINAPI ceRegCreateKeyExW(HKEY root, LPCWSTR path, DWORD reserved, LPWSTR className,
                              DWORD options, REGSAM, LPSECURITY_ATTRIBUTES security, PHKEY key,
                              LPDWORD disposition) {
  return RegCreateKeyExW(root, relativeToRoot(path), reserved, className, options, KEY_ALL_ACCESS,
                         security, key, disposition);
}

void WINAPI ceMouseEvent(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extra) {
  static std::atomic<bool> leftDown{false};
  char text[64];
  std::snprintf(text, sizeof text, "mouse_event 0x%lX %lu %lu", static_cast<unsigned long>(flags),
                static_cast<unsigned long>(dx), static_cast<unsigned long>(dy));
  logLine("pointer", text);
  if (flags & MOUSEEVENTF_ABSOLUTE) flags |= MOUSEEVENTF_MOVE;
  if ((flags & MOUSEEVENTF_LEFTDOWN) && leftDown.exchange(true)) flags &= ~MOUSEEVENTF_LEFTDOWN;
  if ((flags & MOUSEEVENTF_LEFTUP) && !leftDown.exchange(false)) flags &= ~MOUSEEVENTF_LEFTUP;
  mouse_event(flags, dx, dy, data, extra);
}

HWND WINAPI ceCreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x,
                              int y, int width, int height, HWND parent, HMENU menu,
                              HINSTANCE instance, LPVOID parameter) {
  if (!(style & WS_CHILD) && (style & WS_CAPTION) != WS_CAPTION) style |= WS_POPUP;
  return CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, menu,
                         instance, parameter);
}

void giveCeBehaviour(HMODULE module) {
  patchImport(module, "advapi32.dll", "RegOpenKeyExW", reinterpret_cast<void*>(ceRegOpenKeyExW));
  patchImport(module, "advapi32.dll", "RegCreateKeyExW",
              reinterpret_cast<void*>(ceRegCreateKeyExW));
  patchImport(module, "user32.dll", "mouse_event", reinterpret_cast<void*>(ceMouseEvent));
  patchImport(module, "user32.dll", "CreateWindowExW", reinterpret_cast<void*>(ceCreateWindowExW));
}

}  // namespace pe_host
