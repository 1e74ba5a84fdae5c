// The raw packet assembler and what complete packets do to the current target.
#include "calibration_state.h"
#include "raw_packet.h"
#include "raw_packet_encoding.h"
#include "utility_test_support.h"

namespace {

class RawPacketTest : public UtilityTest {
 protected:
  void SetUp() override {
    UtilityTest::SetUp();
    // The state is cleared and then given the two values that a started run has, so bytes can be
    // fed without a window or a controller.
    CalibrationState = {};
    CalibrationState.active = 1;
    CalibrationState.pointCount = 9;
  }
  void Feed(const std::vector<BYTE>& bytes) {
    // The window argument is null because no calibration window exists here. The assembler keeps
    // its position in CalibrationState, so a packet may be split over several Feed calls.
    for (BYTE b : bytes) FeedRawByte(nullptr, b);
  }
  void FeedContacts(int count, int x, int y) {
    for (int i = 0; i < count; ++i) Feed(RawPacketBytes(true, x, y));
  }
};

struct DecodeCase {
  const char* bytes;
  LONG x;
  LONG y;
};

// The low byte gives magnitude bits 3..0 from its bits 6..3, the high byte gives bits 9..4 from
// its bits 5..0, and bit 6 of the high byte subtracts 1024. The reading is (v + 1024) * 2, so 08
// 00 is magnitude 1 and gives 2050. The row starting with 80 shows that decoding ignores the
// contact bit.
TEST(UtilityDecodeRawPacket, Table) {
  const DecodeCase cases[] = {
      {"C0 00 00 00 00", 2048, 2048},  // magnitude 0, no sign
      {"C0 00 40 00 40", 0, 0},        // sign with magnitude 0: -1024
      {"C0 78 3F 78 3F", 4094, 4094},  // largest magnitude
      {"C0 78 7F 78 7F", 2046, 2046},  // sign with magnitude 1023: -1
      {"C0 07 00 07 00", 2048, 2048},  // bits 2..0 of the low bytes are not used
      {"C0 08 00 00 01", 2050, 2080},  // magnitude bit 0 of X; bit 4 of Y
      {"80 40 02 00 00", 2128, 2048},  // X magnitude 0x28
  };
  for (const DecodeCase& c : cases) {
    std::vector<BYTE> b = Bytes(c.bytes);
    RawPacket packet = {{b[0], b[1], b[2], b[3], b[4]}};
    CalibrationPoint p = DecodeRawPacket(packet);
    EXPECT_EQ(p.x, c.x) << c.bytes;
    EXPECT_EQ(p.y, c.y) << c.bytes;
  }
}

TEST(UtilityDecodeRawPacket, EveryEvenReadingRoundTrips) {
  for (int reading = 0; reading <= 4094; reading += 2) {
    // y runs against x and the two are never equal for an even reading, so swapped axes would fail
    // at every step. Readings go in steps of 2 because the encoding halves them.
    std::vector<BYTE> b = RawPacketBytes(true, reading, 4094 - reading);
    RawPacket packet = {{b[0], b[1], b[2], b[3], b[4]}};
    CalibrationPoint p = DecodeRawPacket(packet);
    ASSERT_EQ(p.x, reading);
    ASSERT_EQ(p.y, 4094 - reading);
  }
}

TEST_F(RawPacketTest, DataByteAtPositionZeroIsDropped) {
  // None of these bytes has bit 7 set, and a packet can start only with a byte that has it.
  Feed(Bytes("40 7F 01"));
  EXPECT_EQ(CalibrationState.packetPos, 0);
  EXPECT_EQ(CalibrationState.sampleCount, 0);
}

// A sync byte at positions 1 to 4 discards the partial packet and starts a new one.
TEST_F(RawPacketTest, SyncByteAtPositionsOneToFourRestarts) {
  for (int position = 1; position <= 4; ++position) {
    // Each pass needs a fresh state, as the previous one ended with a completed packet and a
    // sample count of 1.
    SetUp();
    std::vector<BYTE> partial = RawPacketBytes(true, 1000, 1000);
    partial.resize(position);
    Feed(partial);
    ASSERT_EQ(CalibrationState.packetPos, position);
    // 0xC1 differs from the 0xC0 that opened the partial packet, so the check on byte 0 proves
    // that it was replaced.
    Feed({0xC1});
    EXPECT_EQ(CalibrationState.packetPos, 1) << position;
    EXPECT_EQ(CalibrationState.packet.bytes[0], 0xC1) << position;
    EXPECT_EQ(CalibrationState.sampleCount, 0) << position;
    Feed(Bytes("00 00 00 00"));
    EXPECT_EQ(CalibrationState.sampleCount, 1) << position;
  }
}

TEST_F(RawPacketTest, DataByteAfterAContactPacketCompletesItAgain) {
  Feed(RawPacketBytes(true, 1000, 1000));
  EXPECT_EQ(CalibrationState.sampleCount, 1);
  // After a contact packet the position stays at 4 and does not return to 0, so one more data byte
  // overwrites byte 4 and counts as another packet.
  EXPECT_EQ(CalibrationState.packetPos, 4);
  Feed({0x3F});
  EXPECT_EQ(CalibrationState.sampleCount, 2);
  EXPECT_EQ(CalibrationState.packet.bytes[4], 0x3F);
}

TEST_F(RawPacketTest, PacketWithoutContactResetsTheAssembler) {
  FeedContacts(3, 1000, 1000);
  Feed(RawPacketBytes(false, 0, 0));
  EXPECT_EQ(CalibrationState.packetPos, 0);
  // The position is 0 again after the lift, so this data byte is dropped and not taken as a repeat
  // of the last packet.
  Feed({0x10});
  EXPECT_EQ(CalibrationState.sampleCount, 0);
}

TEST_F(RawPacketTest, OnlyPackets12To21AreSummed) {
  // The first eleven and last nine packets carry 4000, so counting even one of them would change
  // the sum. Until the average is taken, the point holds the running sum: 10 * 1000 = 10000.
  FeedContacts(11, 4000, 4000);
  EXPECT_EQ(CalibrationState.points[0].x, 0);
  FeedContacts(10, 1000, 2000);
  EXPECT_EQ(CalibrationState.points[0].x, 10000);
  EXPECT_EQ(CalibrationState.points[0].y, 20000);
  FeedContacts(9, 4000, 4000);
  EXPECT_EQ(CalibrationState.points[0].x, 10000);
  EXPECT_EQ(CalibrationState.sampleCount, 30);
}

TEST_F(RawPacketTest, TheThirtyFirstPacketTakesATruncatingAverage) {
  FeedContacts(11, 0, 0);
  FeedContacts(1, 108, 200);
  FeedContacts(9, 100, 200);
  // 108 + 9 * 100 = 1008, which the 31st packet divides by 10 and truncates to 100. That packet's
  // own reading is not added, and the count jumps from 30 to 35.
  EXPECT_EQ(CalibrationState.points[0].x, 1008);
  FeedContacts(9, 0, 0);
  FeedContacts(1, 0, 0);
  EXPECT_EQ(CalibrationState.points[0].x, 100);
  EXPECT_EQ(CalibrationState.points[0].y, 200);
  EXPECT_EQ(CalibrationState.sampleCount, 35);
}

TEST_F(RawPacketTest, SampleCountHoldsAtThirtyFive) {
  // The count of 35 marks the target as finished, so the division happens once: 5000 / 10 = 500,
  // where a second one would leave 50.
  FeedContacts(60, 500, 500);
  EXPECT_EQ(CalibrationState.sampleCount, 35);
  EXPECT_EQ(CalibrationState.points[0].x, 500);
}

TEST_F(RawPacketTest, LiftBeforeTheThirtyFirstPacketKeepsTheTarget) {
  CalibrationState.blinkCount = 77;
  CalibrationState.tickCount = 4;
  // By now the point holds sums of 8000 and 9000; the lift must clear them, or the next touch
  // would add to them.
  FeedContacts(30, 800, 900);
  Feed(RawPacketBytes(false, 0, 0));
  EXPECT_EQ(CalibrationState.currentPoint, 0);
  EXPECT_EQ(CalibrationState.sampleCount, 0);
  EXPECT_EQ(CalibrationState.points[0].x, 0);
  EXPECT_EQ(CalibrationState.points[0].y, 0);
  EXPECT_EQ(CalibrationState.blinkCount, 0);
  EXPECT_EQ(CalibrationState.tickCount, 0);
}

TEST_F(RawPacketTest, LiftOnAFinishedTargetMovesToTheNext) {
  // Old values in the next point must be cleared by the move, because its samples are summed in
  // place.
  CalibrationState.points[1] = {123, 456};
  FeedContacts(31, 800, 900);
  Feed(RawPacketBytes(false, 0, 0));
  EXPECT_EQ(CalibrationState.currentPoint, 1);
  EXPECT_EQ(CalibrationState.points[0].x, 800);
  EXPECT_EQ(CalibrationState.points[0].y, 900);
  EXPECT_EQ(CalibrationState.points[1].x, 0);
  EXPECT_EQ(CalibrationState.points[1].y, 0);
}

}  // namespace
