// Bytes as upper-case hex, the way the trace writes them.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace ce::cesim {

// "0701FF": no separators, so a key=value trace field stays one word.
std::string hexBytes(std::span<const uint8_t> bytes);

// A 0x00RRGGBB pixel as "RRGGBB", the way `expect pixel` writes it.
std::string hexColour(uint32_t rgb);

}  // namespace ce::cesim
