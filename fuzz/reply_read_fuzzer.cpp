// The reply read on any 12-byte reply and any capacity: it copies min(length, capacity, 10)
// payload bytes of a report with ID 1 and nothing else, and never writes past the capacity.
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "fuzzed_instance.h"
#include "utp_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UTPCUSB& instance = fuzz::fuzzedInstance();
  driver_test::FakeUsb& usb = fuzz::fakeUsb();
  fuzz::Input input(data, size);
  const DWORD capacity = input.byte();
  const bool issueFails = (capacity & 0x80) != 0 && input.byte() == 0;
  usb.vendorFails = issueFails;
  const std::vector<uint8_t> reply = input.bytes(UTP_REPLY_REPORT_SIZE);
  fuzz::replyWith(reply);
  // Exactly `capacity` bytes, so a write past them is caught.
  std::vector<uint8_t> destination(capacity, 0xEE);

  const DWORD n = instance.ReceiveReplyReport(destination.data(), capacity);

  DWORD expected = 0;
  if (!issueFails && reply[0] == UTP_REPORT_ID_COMMAND) {
    expected = std::min<DWORD>({reply[1], capacity, UTP_REPLY_PAYLOAD_MAX});
  }
  if (n != expected) std::abort();
  if (n > 0 && std::memcmp(destination.data(), reply.data() + 2, n) != 0) std::abort();
  for (DWORD i = n; i < capacity; ++i) {
    if (destination[i] != 0xEE) std::abort();
  }
  usb.vendorFails = false;
  fuzz::forgetOutput();
  return 0;
}
