// A pixel's colour as hex, the way `expect pixel` writes it.
#pragma once
#include <cstdint>
#include <string>

namespace ce::cesim {

// A 0x00RRGGBB pixel as "RRGGBB".
std::string hexColour(uint32_t rgb);

}  // namespace ce::cesim
