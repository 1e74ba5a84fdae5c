// The report pump on any completed interrupt transfer: lengths 0..64, any status and error.
// Only a 6-byte report with ID 2 or 3 makes pointer events (two), and only then does the
// pump go on with a new transfer.
#include <ce/trace.h>

#include <cstdlib>

#include "fuzz_input.h"
#include "fuzzed_instance.h"

namespace {
constexpr size_t kLongestTransfer = 64;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UTPCUSB& instance = fuzz::fuzzedInstance();
  driver_test::FakeUsb& usb = fuzz::fakeUsb();
  fuzz::Input input(data, size);
  const uint8_t flags = input.byte();
  const bool statusResult = (flags & 1) == 0;
  const bool issueFails = (flags & 2) != 0;
  usb.statusFails = !statusResult;
  usb.interruptFails = issueFails;
  const DWORD bytes = input.byte() % (kLongestTransfer + 1);
  const DWORD error = input.u32();
  if (!usb.tryEndInterrupt(input.bytes(kLongestTransfer), bytes, error)) std::abort();
  const std::vector<uint8_t> report(instance.reportBuffer, instance.reportBuffer + 6);

  const BOOL goesOn = instance.ProcessReport();

  const bool isTouch = statusResult && bytes == 6 && (report[0] == 2 || report[0] == 3);
  size_t pointerLines = 0;
  for (const auto& line : ce::trace::lines()) pointerLines += line.kind == "pointer";
  if (pointerLines != (isTouch ? 2u : 0u)) std::abort();
  if (goesOn && (!isTouch || issueFails)) std::abort();
  // A report is read once: the buffer is cleared for the next transfer.
  if (statusResult) {
    for (uint8_t b : instance.reportBuffer) {
      if (b != 0) std::abort();
    }
  }
  // The pump stops on a refused report; the fuzzer starts a new transfer as attach would.
  usb.interruptFails = false;
  if (!goesOn) instance.IssueReportTransfer();
  fuzz::forgetOutput();
  return 0;
}
