// Key names of the `key` line: a letter or digit, Esc, Enter, Tab, Space, Backspace, Left,
// Up, Right, Down, F1..F12, Shift, Ctrl, Alt, each optionally after Alt+ and Shift+.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ce::scenario {

// The platform's virtual-key code of a key name (any case), nullopt when unknown.
std::optional<uint8_t> virtualKeyOf(std::string_view name);
// The name the `key` line gives a virtual-key code, nullopt for a code it has no name for.
std::optional<std::string> keyNameOf(uint8_t code);

}  // namespace ce::scenario
