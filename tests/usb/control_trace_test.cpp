/*
 * Checks the text that controlTraceLine makes of one control transfer: the eight setup bytes, the
 * data, and a status only when the transfer failed.
 */
#include <gtest/gtest.h>

#include "usb/control_trace.h"

namespace {

using ce::usb::Status;

TEST(ControlTraceTest, LinesCarrySetupDataAndAFailedStatus) {
  const std::vector<uint8_t> ack = {0x01, 0x03, 0x01, 0x30, 0x0D};
  // Sixteen-bit fields come out low byte first, as on the wire: 0x0409 gives "09 04".
  // Status::noResponse is written as "error".
  struct Case {
    ce::usb::Setup setup;
    std::vector<uint8_t> data;
    Status status;
    const char* line;
  } cases[] = {
      {{0xA1, 0x01, 0, 0, 12},
       ack,
       Status::ok,
       "setup=A1 01 00 00 00 00 0C 00 data=01 03 01 30 0D"},
      {{0x00, 0x09, 1, 0, 0}, {}, Status::ok, "setup=00 09 01 00 00 00 00 00 data="},
      {{0x80, 0x06, 0x0100, 0x0409, 0x12},
       {},
       Status::stall,
       "setup=80 06 00 01 09 04 12 00 data= status=stall"},
      {{0x21, 0x09, 0, 0, 1},
       {0xAB},
       Status::noResponse,
       "setup=21 09 00 00 00 00 01 00 data=AB status=error"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ce::usb::controlTraceLine(c.setup, c.data, c.status), c.line);
}

}  // namespace
