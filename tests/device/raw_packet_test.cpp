// Raw packets, checked bit by bit and against the reading rule the utility applies.
#include <gtest/gtest.h>

#include <device/raw_packet.h>

namespace {

// The utility's reading of one axis: m = (high & 0x3F) * 16 + (low >> 3), signed by bit 6.
int decodeAxis(uint8_t low, uint8_t high) {
  const int m = (high & 0x3F) * 16 + (low >> 3);
  const int v = (high & 0x40) ? m - 1024 : m;
  return (v + 1024) * 2;
}

TEST(RawPacketTest, KnownEncodings) {
  struct Case {
    bool contact;
    int x, y;
    std::array<uint8_t, 5> bytes;
  } cases[] = {
      {true, 2048, 2048, {0xC0, 0x00, 0x00, 0x00, 0x00}},   // v = 0
      {true, 0, 4094, {0xC0, 0x00, 0x40, 0x78, 0x3F}},      // v = -1024 (m 0, sign), v = 1023
      {false, 2050, 2046, {0x80, 0x08, 0x00, 0x78, 0x7F}},  // v = 1, v = -1 (m 1023, sign)
      {true, 2080, 3000, {0xC0, 0x00, 0x01, 0x60, 0x1D}},   // v = 16 (m bit 4), v = 476
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(ce::device::encodeRawPacket(c.contact, c.x, c.y), c.bytes);
  }
}

TEST(RawPacketTest, EveryReadingSurvivesTheRoundTrip) {
  for (int reading = 0; reading <= 4094; reading += 2) {
    const auto packet = ce::device::encodeRawPacket(true, reading, 4094 - reading);
    ASSERT_EQ(decodeAxis(packet[1], packet[2]), reading);
    ASSERT_EQ(decodeAxis(packet[3], packet[4]), 4094 - reading);
    // Only byte 0 carries bit 7; unused low bits stay clear.
    for (int i = 1; i < 5; ++i) ASSERT_EQ(packet[i] & 0x80, 0);
    ASSERT_EQ(packet[1] & 0x07, 0);
    ASSERT_EQ(packet[3] & 0x07, 0);
  }
}

}  // namespace
