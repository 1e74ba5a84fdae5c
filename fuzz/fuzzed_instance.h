// The driver instance on the fake USB stack, for fuzzing the driver's code alone: control
// transfers complete at once with what the fuzz input says, the interrupt transfer when
// the fuzzer ends it.
#pragma once
#include <windows.h>

#include "fake_usb.h"
#include "utpcusb.h"

namespace fuzz {

// The stack the instance is attached to; its fields and its controller say how transfers
// end.
driver_test::FakeUsb& fakeUsb();

// The process-wide instance, attached to the fake stack, its interrupt transfer pending.
UTPCUSB& fuzzedInstance();

// Every control IN transfer (GET_REPORT) returns these bytes, zero beyond them.
void replyWith(const std::vector<uint8_t>& reply);

// Drops what the calls left behind (trace lines, the stack's records), so long runs stay
// small.
void forgetOutput();

}  // namespace fuzz
