// Keys: the character a key gives, and the modifier state carried by key messages.
#pragma once
#include <windows.h>

namespace ce::gwes {

// Key messages keep the state of Shift and Ctrl at the time of the key in reserved bits of
// lParam, so translation and accelerators see the keyboard as it was, not as it is now.
constexpr LPARAM kShiftDownBit = 1 << 25;
constexpr LPARAM kControlDownBit = 1 << 26;
constexpr LPARAM kAltDownBit = 1 << 29;

// The character of a key, 0 for keys without one.
WCHAR characterOf(WPARAM vk, bool shift, bool control);

}  // namespace ce::gwes
