// The taskbar's Start menu: a popup of the shell's thread above the taskbar with one item,
// a button, per program of the image, in as many columns as it takes to keep the taskbar
// uncovered. While it is open it holds the pointer capture and the
// keyboard: a click on an item starts that program; a click anywhere else or Esc closes it.
#pragma once
#include <windows.h>

namespace ce::gwes::start_menu {

inline constexpr char16_t kClass[] = u"StartMenu";

void registerClass();
// Closes the menu when it is open and unregisters its class, as the shell ends.
void unregisterClass();
// Open the menu over `startButton` (a child of the taskbar), or close it when it is open.
// On the shell's thread.
void toggle(HWND startButton);

}  // namespace ce::gwes::start_menu
