// The utility's raw packet assembler on any byte stream, from any state a run can be in:
// where the next byte goes stays inside the packet, the sample count follows its rule, and
// every target holds at most the sum of ten readings of 0..4094.
#include <cstdlib>

#include "calibration_state.h"
#include "fuzz_input.h"
#include "raw_packet.h"

namespace {

constexpr BYTE kHeldSampleCount = 35;
constexpr BYTE kLastCountedSample = 30;
constexpr LONG kMostSummed = 10 * 4094;

void CheckState() {
  const struct CalibrationState& s = CalibrationState;
  if (s.packetPos > 4) std::abort();
  if (s.sampleCount > kLastCountedSample && s.sampleCount != kHeldSampleCount) std::abort();
  for (const CalibrationPoint& p : s.points) {
    if (p.x < 0 || p.x > kMostSummed || p.y < 0 || p.y > kMostSummed) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  struct CalibrationState& s = CalibrationState;
  s = {};
  s.active = 1;
  s.pointCount = CALIBRATION_TARGETS;
  s.currentPoint = input.byte() % (CALIBRATION_TARGETS + 1);
  const BYTE count = input.byte() % (kLastCountedSample + 2);
  s.sampleCount = count > kLastCountedSample ? kHeldSampleCount : count;
  for (BYTE b : input.rest()) {
    // No device context: the drawing fails at once and the fuzzer's time goes to the
    // assembler, not to filling pixels.
    FeedRawByte(nullptr, b);
    CheckState();
  }
  // The end of a run posts to the (absent) window's thread; keep the queue empty.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  return 0;
}
