#include "raw_packet.h"

#include "calibration_drawing.h"

namespace {

const BYTE kSyncBit = 0x80;
const BYTE kContactBit = 0x40;

// Settling packets are skipped, the next ten summed; the 31st finishes the target.
const BYTE kFirstSummed = 11;
const BYTE kLastSummed = 20;
const BYTE kFinishing = 30;
const BYTE kFinished = 35;
const LONG kSummedReadings = 10;

// One axis from its low byte (magnitude bits 3..0 in bits 6..3) and its high byte (sign in
// bit 6, magnitude bits 9..4 in bits 5..0).
LONG DecodeAxis(BYTE low, BYTE high) {
  LONG magnitude = (high & 0x3F) * 16 + (low >> 3);
  LONG value = (high & 0x40) ? magnitude - 1024 : magnitude;
  return (value + 1024) * 2;
}

void HandleContact(HDC dc) {
  struct CalibrationState& s = CalibrationState;
  BYTE before = s.sampleCount;
  s.sampleCount = before + 1 > kFinishing ? kFinished : before + 1;
  // Past the table (stray packets after the run) nothing is summed.
  if (s.currentPoint >= LINEARIZATION_ENTRIES) return;
  CalibrationPoint& entry = s.points[s.currentPoint];
  if (before >= kFirstSummed && before <= kLastSummed) {
    CalibrationPoint reading = DecodeRawPacket(s.packet);
    entry.x += reading.x;
    entry.y += reading.y;
  } else if (before == kFinishing) {
    entry.x /= kSummedReadings;
    entry.y /= kSummedReadings;
    DrawTargetDone(dc, s.currentPoint);
  }
}

void HandlePenUp(HDC dc) {
  struct CalibrationState& s = CalibrationState;
  if (s.sampleCount > kFinishing) {
    s.currentPoint += 1;
    if (s.currentPoint >= s.pointCount) {
      KillTimer(s.window, s.timerId);
      PostMessageW(s.window, WM_CALIBRATION_DONE, 0, 0);
    }
  }
  // After an advance this clears the new target's sums, else the unfinished target's.
  const CalibrationPoint origin = {0, 0};
  if (s.currentPoint < LINEARIZATION_ENTRIES) s.points[s.currentPoint] = origin;
  s.packetPos = 0;
  s.blinkCount = 0;
  s.sampleCount = 0;
  ClearProgress(dc);
  s.tickCount = 0;
}

}  // namespace

CalibrationPoint DecodeRawPacket(const RawPacket& packet) {
  const CalibrationPoint reading = {DecodeAxis(packet.bytes[1], packet.bytes[2]),
                                    DecodeAxis(packet.bytes[3], packet.bytes[4])};
  return reading;
}

void FeedRawByte(HDC dc, BYTE byte) {
  struct CalibrationState& s = CalibrationState;
  s.packet.bytes[s.packetPos] = byte;
  if (byte & kSyncBit) {
    // A sync byte anywhere starts a new packet with itself as byte 0.
    s.packet.bytes[0] = byte;
    s.packetPos = 1;
    return;
  }
  if (s.packetPos == 0) return;
  if (s.packetPos < 4) {
    s.packetPos += 1;
    return;
  }
  // Complete. After contact packetPos stays 4, so a further data byte completes it again.
  if (s.packet.bytes[0] & kContactBit) {
    HandleContact(dc);
  } else {
    HandlePenUp(dc);
  }
}
