#include "usb/control_trace.h"

#include <ce/hex_text.h>

namespace ce::usb {

// USB sends 16-bit fields low byte first, so a wValue of 0x0102 becomes 02 01.
std::array<uint8_t, 8> setupBytes(const Setup& setup) {
  return {setup.bmRequestType,
          setup.bRequest,
          static_cast<uint8_t>(setup.wValue & 0xFF),
          static_cast<uint8_t>(setup.wValue >> 8),
          static_cast<uint8_t>(setup.wIndex & 0xFF),
          static_cast<uint8_t>(setup.wIndex >> 8),
          static_cast<uint8_t>(setup.wLength & 0xFF),
          static_cast<uint8_t>(setup.wLength >> 8)};
}

std::string controlTraceLine(const Setup& setup, std::span<const uint8_t> data, Status status) {
  const auto setupPacket = setupBytes(setup);
  std::string line =
      "setup=" + ce::text::hexBytes(setupPacket, " ") + " data=" + ce::text::hexBytes(data, " ");
  if (status == Status::stall) line += " status=stall";
  if (status == Status::noResponse) line += " status=error";
  return line;
}

}  // namespace ce::usb
