// Where CE and the desktop differ in what the driver relies on, the host gives the driver
// CE's behaviour (pe_build/ce_differences.txt, section [behaviour], names each with its
// reason; `pe_host.exe desktop-differences` shows the desktop's side):
// - key-leading-backslash: CE takes a key path that starts with a backslash as relative
//   to the root key; the desktop refuses it with ERROR_BAD_PATHNAME.
// - registry-access-mask: CE ignores the access a key is opened or created with; the
//   desktop gives the handle only the rights asked for.
// - absolute-pointer-event: on CE every absolute mouse_event places the pointer; on the
//   desktop only one with MOUSEEVENTF_MOVE does, so a press would land where the pointer
//   last was.
// - repeated-button-event: on CE a button-down event while the button is down (and an up
//   while it is up) is no new press; the desktop makes each a new WM_LBUTTONDOWN, so the
//   driver's two events per report would start a new stroke at every report.
// - top-level-window-frame: on CE a top-level window has a caption and a border only when
//   its style asks for them; the desktop gives every overlapped window both, so a program's
//   full-screen window (Norvik's Calibration and FreeDraw, style 0) would draw below its
//   caption, off the places it means on the screen.
#pragma once
#include <windows.h>

namespace pe_host {

LONG WINAPI ceRegOpenKeyExW(HKEY root, LPCWSTR path, DWORD options, REGSAM access, PHKEY key);
LONG WINAPI ceRegCreateKeyExW(HKEY root, LPCWSTR path, DWORD reserved, LPWSTR className,
                              DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                              PHKEY key, LPDWORD disposition);
// Traced as cesim traces it, then handed to the desktop with CE's placement and CE's
// button state.
void WINAPI ceMouseEvent(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extra);

HWND WINAPI ceCreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x,
                              int y, int width, int height, HWND parent, HMENU menu,
                              HINSTANCE instance, LPVOID parameter);

// The module's imports of these functions point to the CE behaviour above: the driver's
// and the program's.
void giveCeBehaviour(HMODULE module);

}  // namespace pe_host
