// The trace line of a completed control transfer:
// "setup=21 09 00 00 00 00 0C 00 data=01 0A ..." and " status=stall" or " status=error".
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include <ce/usb_host.h>

namespace ce::usb {

std::array<uint8_t, 8> setupBytes(const Setup& setup);
std::string controlTraceLine(const Setup& setup, std::span<const uint8_t> data, Status status);

}  // namespace ce::usb
