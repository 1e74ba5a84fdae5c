// Key names of the `key` line: a letter or digit, Esc, Enter, Tab, Space, F1..F12,
// each optionally after Alt+ and Shift+.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace ce::scenario {

// The platform's virtual-key code of a key name (any case), nullopt when unknown.
std::optional<uint8_t> virtualKeyOf(std::string_view name);

}  // namespace ce::scenario
