// The controller's command language, carried by HID SET_REPORT as a CommandReport
// (01, N, payload of N bytes) and answered through GET_REPORT with a 12-byte ReplyReport
// (01, M, payload of M <= 10 bytes; byte 0 of 0 means nothing to say).
// Payloads: SOH, the command letters, hexadecimal arguments (either case), CR:
// "CR", "R", "PD", "PL", "SP" ii vvvv, "GP" ii.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace ce::device {

enum class Verb { enterRaw, leaveRaw, pd, pl, setParameter, getParameter };

struct Command {
  Verb verb = Verb::pd;
  uint8_t index = 0;
  uint16_t value = 0;
};

// A CommandReport's command, or nothing for a malformed or unknown one.
std::optional<Command> parseCommandReport(std::span<const uint8_t> report);

using ReplyReport = std::array<uint8_t, 12>;

ReplyReport ackReply();                                      // 01 03 | 01 30 0D
ReplyReport valueReply(uint16_t value);                      // 01 06 | 01 h h h h 0D
ReplyReport payloadReply(std::span<const uint8_t> payload);  // at most 10 bytes

}  // namespace ce::device
