// The driver instance on a fake USB function table, for fuzzing the driver's code alone:
// transfers complete at once with what the fuzz input says.
#pragma once
#include <windows.h>

#include <usbdi.h>

#include <array>
#include <vector>

#include "utpcusb.h"

namespace fuzz {

struct FakeTransfers {
  // Every control IN transfer (GET_REPORT) returns these bytes, zero beyond them.
  std::vector<uint8_t> reply;
  // The pending interrupt transfer: what the stack wrote into its buffer and reports.
  std::vector<uint8_t> interruptData;
  DWORD interruptBytes = 0;
  DWORD interruptError = USB_NO_ERROR;
  BOOL statusResult = TRUE;
  BOOL issueFails = FALSE;
};

FakeTransfers& fakeTransfers();

// The process-wide instance, attached to the fake table, its interrupt transfer pending.
UTPCUSB& fuzzedInstance();

// Ends the pending interrupt transfer as fakeTransfers() says: its data goes into the
// transfer's buffer (at most the length the driver asked for).
void completeInterrupt();

// Drops what the calls left behind (trace lines), so long runs stay small.
void forgetOutput();

}  // namespace fuzz
