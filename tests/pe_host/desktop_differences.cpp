#include "desktop_differences.h"

#include <windows.h>

#include <cstdio>
#include <initializer_list>

#include "ce_behaviour.h"

namespace pe_host {
namespace {

const wchar_t kKey[] = L"Software\\pe_host_check";

LONG openedWithBackslash(bool ce) {
  HKEY key;
  const LONG rc = ce ? ceRegOpenKeyExW(HKEY_LOCAL_MACHINE, L"\\Software", 0, KEY_READ, &key)
                     : RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"\\Software", 0, KEY_READ, &key);
  if (rc == ERROR_SUCCESS) RegCloseKey(key);
  return rc;
}

// A value written through a key created with no access asked for, as Ordane creates its own.
LONG writtenWithoutAccess(bool ce) {
  HKEY key;
  LONG rc =
      ce ? ceRegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, 0, nullptr, &key, nullptr)
         : RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, 0, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  const DWORD value = 1;
  rc = RegSetValueExW(key, L"Check", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                      sizeof value);
  RegCloseKey(key);
  RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
  RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
  return rc;
}

// Where an absolute press at the screen's centre leaves the pointer, from its top left.
POINT pressedAtCentre(bool ce) {
  SetCursorPos(0, 0);
  const DWORD flags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
  if (ce) {
    ceMouseEvent(flags, 0x8000, 0x8000, 0, 0);
    ceMouseEvent(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP, 0x8000, 0x8000, 0, 0);
  } else {
    mouse_event(flags, 0x8000, 0x8000, 0, 0);
    mouse_event(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP, 0x8000, 0x8000, 0, 0);
  }
  Sleep(100);  // the desktop moves its pointer on its own thread
  POINT at = {-1, -1};
  GetCursorPos(&at);
  return at;
}

int gPresses = 0;

LRESULT CALLBACK countPresses(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_LBUTTONDOWN) ++gPresses;
  return DefWindowProcW(window, message, w, l);
}

// How many presses a window under the pointer gets from two button-down events in a row.
int pressesOfTwoDownEvents(bool ce) {
  WNDCLASSW type = {};
  type.lpfnWndProc = countPresses;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = L"pe_host_presses";
  RegisterClassW(&type);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, L"pe_host_presses", L"", WS_POPUP | WS_VISIBLE, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                nullptr, nullptr, type.hInstance, nullptr);
  gPresses = 0;
  const DWORD down = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
  const DWORD up = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
  for (DWORD flags : {down, down | MOUSEEVENTF_MOVE, up}) {
    if (ce)
      ceMouseEvent(flags, 0x4000, 0x4000, 0, 0);
    else
      mouse_event(flags | MOUSEEVENTF_MOVE, 0x4000, 0x4000, 0, 0);
  }
  const DWORD until = GetTickCount() + 300;
  while (GetTickCount() < until) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(10);
  }
  DestroyWindow(window);
  return gPresses;
}

// Where the client area of a top-level window of style 0 at the screen's corner begins.
POINT clientOriginOfPlainWindow(bool ce) {
  WNDCLASSW type = {};
  type.lpfnWndProc = DefWindowProcW;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = L"pe_host_check";
  RegisterClassW(&type);
  HWND window = ce ? ceCreateWindowExW(0, L"pe_host_check", L"", 0, 0, 0, 200, 100, nullptr,
                                       nullptr, type.hInstance, nullptr)
                   : CreateWindowExW(0, L"pe_host_check", L"", 0, 0, 0, 200, 100, nullptr, nullptr,
                                     type.hInstance, nullptr);
  POINT origin = {-1, -1};
  if (window != nullptr) {
    origin.x = origin.y = 0;
    ClientToScreen(window, &origin);
    DestroyWindow(window);
  }
  return origin;
}

}  // namespace

int showDesktopDifferences() {
  bool all = true;
  const LONG desktopOpen = openedWithBackslash(false);
  const LONG hostOpen = openedWithBackslash(true);
  std::printf("key-leading-backslash: desktop error %ld; host error %ld\n", desktopOpen, hostOpen);
  all = all && desktopOpen == ERROR_BAD_PATHNAME && hostOpen == ERROR_SUCCESS;

  const LONG desktopWrite = writtenWithoutAccess(false);
  const LONG hostWrite = writtenWithoutAccess(true);
  std::printf("registry-access-mask: desktop error %ld; host error %ld\n", desktopWrite, hostWrite);
  all = all && desktopWrite == ERROR_ACCESS_DENIED && hostWrite == ERROR_SUCCESS;

  const POINT desktop = pressedAtCentre(false);
  const POINT host = pressedAtCentre(true);
  std::printf("absolute-pointer-event: desktop pointer at %ld,%ld; host pointer at %ld,%ld\n",
              desktop.x, desktop.y, host.x, host.y);
  all = all && desktop.x == 0 && desktop.y == 0 && host.x > 0 && host.y > 0;

  const int desktopPresses = pressesOfTwoDownEvents(false);
  const int hostPresses = pressesOfTwoDownEvents(true);
  std::printf("repeated-button-event: desktop %d presses; host %d presses\n", desktopPresses,
              hostPresses);
  all = all && desktopPresses == 2 && hostPresses == 1;

  const POINT framed = clientOriginOfPlainWindow(false);
  const POINT plain = clientOriginOfPlainWindow(true);
  std::printf(
      "top-level-window-frame: desktop client area at %ld,%ld; host client area at %ld,%ld\n",
      framed.x, framed.y, plain.x, plain.y);
  all = all && framed.y > 0 && plain.x == 0 && plain.y == 0;
  std::fflush(stdout);
  return all ? 0 : 1;
}

}  // namespace pe_host
