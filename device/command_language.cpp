/*
 * Checks a command report from the outside in: report ID, length byte, the SOH and CR frame, then
 * the body between them. A mismatch at any stage gives nothing rather than a partly filled
 * command. In the other direction the reply builders assemble a payload and hand it to
 * payloadReply, which puts the ID and length in front. No state is kept between calls.
 */
#include "device/command_language.h"

#include <algorithm>
#include <string_view>

namespace ce::device {
namespace {

constexpr uint8_t kReportId = 0x01;
constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kCr = 0x0D;

int hexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Empty text would give 0 and more than eight digits would wrap, so callers pass fixed-width
// fields. Two digits fit the index and four the value, and the narrowing casts lose nothing.
std::optional<uint32_t> hexNumber(std::string_view digits) {
  uint32_t value = 0;
  for (char c : digits) {
    const int digit = hexDigit(static_cast<uint8_t>(c));
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

}  // namespace

std::optional<Command> parseCommandReport(std::span<const uint8_t> report) {
  if (report.size() < 2 || report[0] != kReportId) return std::nullopt;
  const size_t length = report[1];
  // Bytes beyond the stated length are ignored. The minimum of 3 leaves at least one character
  // between SOH and CR.
  if (length + 2 > report.size() || length < 3) return std::nullopt;
  const auto payload = report.subspan(2, length);
  if (payload.front() != kSoh || payload.back() != kCr) return std::nullopt;
  const std::string_view body(reinterpret_cast<const char*>(payload.data()) + 1, length - 2);

  if (body == "CR") return Command{Verb::enterRaw};
  if (body == "R") return Command{Verb::leaveRaw};
  if (body == "PD") return Command{Verb::pd};
  if (body == "PL") return Command{Verb::pl};
  // "SP0A01FF" gives index 0x0A and value 0x01FF; the exact size keeps both substr calls in range.
  if (body.size() == 8 && body.substr(0, 2) == "SP") {
    const auto index = hexNumber(body.substr(2, 2));
    const auto value = hexNumber(body.substr(4, 4));
    if (!index || !value) return std::nullopt;
    return Command{Verb::setParameter, static_cast<uint8_t>(*index), static_cast<uint16_t>(*value)};
  }
  if (body.size() == 4 && body.substr(0, 2) == "GP") {
    const auto index = hexNumber(body.substr(2, 2));
    if (!index) return std::nullopt;
    return Command{Verb::getParameter, static_cast<uint8_t>(*index)};
  }
  return std::nullopt;
}

ReplyReport payloadReply(std::span<const uint8_t> payload) {
  ReplyReport reply{};
  // Ten bytes is the room left after the two header bytes; a longer payload is cut, and a shorter
  // one leaves zeros behind it.
  const size_t n = std::min<size_t>(payload.size(), 10);
  reply[0] = kReportId;
  reply[1] = static_cast<uint8_t>(n);
  std::copy_n(payload.begin(), n, reply.begin() + 2);
  return reply;
}

ReplyReport ackReply() {
  static constexpr uint8_t kAck[] = {kSoh, '0', kCr};
  return payloadReply(kAck);
}

ReplyReport valueReply(uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const uint8_t payload[] = {kSoh,
                             static_cast<uint8_t>(kDigits[value >> 12]),
                             static_cast<uint8_t>(kDigits[(value >> 8) & 0xF]),
                             static_cast<uint8_t>(kDigits[(value >> 4) & 0xF]),
                             static_cast<uint8_t>(kDigits[value & 0xF]),
                             kCr};
  return payloadReply(payload);
}

}  // namespace ce::device
