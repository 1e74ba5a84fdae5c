/*
 * Packs two axis readings into five bytes of which only the first has its top bit set, so a reader
 * can find packet starts.
 */
#include "device/raw_packet.h"

#include <algorithm>

namespace ce::device {
namespace {

// 2042 / 2 - 1024 = -3 is sent as the sign bit 0x40 and -3 + 1024 = 1021, giving 0x68, 0x7F.
void encodeAxis(int reading, uint8_t& low, uint8_t& high) {
  const int v = std::clamp(reading, 0, 4094) / 2 - 1024;
  const bool negative = v < 0;
  const int m = negative ? v + 1024 : v;
  low = static_cast<uint8_t>((m & 0x0F) << 3);
  high = static_cast<uint8_t>((negative ? 0x40 : 0x00) | ((m >> 4) & 0x3F));
}

}  // namespace

std::array<uint8_t, 5> encodeRawPacket(bool contact, int x, int y) {
  std::array<uint8_t, 5> packet{};
  packet[0] = contact ? 0xC0 : 0x80;
  encodeAxis(x, packet[1], packet[2]);
  encodeAxis(y, packet[3], packet[4]);
  return packet;
}

}  // namespace ce::device
