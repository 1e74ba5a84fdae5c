#include "child_button.h"

#include "program.h"

HWND CreateChildButton(HWND parent, LPCWSTR text, int id, int x, int y) {
  HWND button = CreateWindowExW(0, TEXT("BUTTON"), text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0,
                                0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                ProgramInstance, NULL);
  if (button == NULL) return NULL;
  SetWindowPos(button, NULL, x, y, 80, 30, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(button, SW_SHOW);
  return button;
}
