// Packed DIBs made byte by byte, as a resource compiler stores them.
#pragma once
#include <cstdint>
#include <vector>

namespace gdi_test {

struct DibFormat {
  int width = 0;
  int height = 0;  // negative: top-down
  int bits = 24;
  std::vector<uint32_t> palette;  // 0x00RRGGBB, for 8 bits and fewer
  uint32_t coloursUsed = 0;
};

// `rows` holds, top row first, 0x00RRGGBB pixels (0xAARRGGBB for 32 bits) or palette
// indices; each row is padded to 4 bytes.
std::vector<uint8_t> makeDib(const DibFormat& format, const std::vector<uint32_t>& rows);
// An RT_ICON image: a 32-bit DIB of twice the height with the AND mask (1 = transparent).
std::vector<uint8_t> makeIconDib(int size, const std::vector<uint32_t>& argb,
                                 const std::vector<bool>& transparent);

}  // namespace gdi_test
