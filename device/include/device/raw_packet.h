// The 5-byte packet of raw mode. Each reading r (even, 0..4094) travels as the signed
// v = r/2 - 1024: a sign bit and a 10-bit magnitude m, v = m - 1024 when the sign is set.
// Byte 0: 0x80 (sync) | 0x40 while the pen touches. Byte 1: bits 6..3 = m bits 3..0.
// Byte 2: bit 6 = sign, bits 5..0 = m bits 9..4. Bytes 3 and 4 do the same for Y.
#pragma once
#include <array>
#include <cstdint>

namespace ce::device {

std::array<uint8_t, 5> encodeRawPacket(bool contact, int x, int y);

}  // namespace ce::device
