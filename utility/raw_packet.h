// Assembly of the controller's raw-mode byte stream into packets, and what a complete
// packet does to the calibration run.
#pragma once
#include <windows.h>

#include "calibration_state.h"

// The X and Y readings of a packet, 0..4094, always even.
CalibrationPoint DecodeRawPacket(const RawPacket& packet);

// One byte of the stream. A complete packet may finish or reset the current target and
// draws into dc, the device context of the current timer tick.
void FeedRawByte(HDC dc, BYTE byte);
