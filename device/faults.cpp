/*
 * Reads one fault, either a bare name or name=value, into a Faults that can be built up over
 * several calls. The equals sign picks the path: bare names set a flag, the others are looked up
 * in a table of ranges before their number is parsed. A failure changes only the error text.
 */
#include "device/faults.h"

#include <charconv>

namespace ce::device {
namespace {

// The end check refuses trailing text such as "5x", and value is written only once the range check
// has passed.
bool parseNumber(std::string_view text, int low, int high, int& value) {
  int parsed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  if (parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

}  // namespace

bool parseFault(std::string_view text, Faults& faults, std::string& error) {
  const size_t equals = text.find('=');
  // Without an equals sign the position is npos, so substr takes the whole text as the name.
  const std::string_view name = text.substr(0, equals);
  if (equals == std::string_view::npos) {
    if (name == "no-ack")
      faults.noAck = true;
    else if (name == "no-cr-ack")
      faults.noCrAck = true;
    else if (name == "bulk-endpoint")
      faults.bulkEndpoint = true;
    else if (name == "no-endpoints")
      faults.noEndpoints = true;
    else if (name == "alt-setting")
      faults.altSetting = true;
    else if (name == "no-transfer")
      faults.noTransfer = true;
    else {
      error = "unknown fault \"" + std::string(text) + "\"";
      return false;
    }
    return true;
  }

  struct NumericFault {
    std::string_view name;
    int low, high;
  };
  // The ranges for report-id and max-packet make the narrowing casts below lossless. The last
  // branch takes whatever name is left as the rate, so a new row needs its own branch before it.
  static constexpr NumericFault kNumeric[] = {{"flaky-ack", 0, 100},
                                              {"report-len", 0, 64},
                                              {"report-id", 0, 255},
                                              {"max-packet", 0, 1023},
                                              {"rate", 1, 1000}};
  for (const NumericFault& fault : kNumeric) {
    if (name != fault.name) continue;
    int value = 0;
    if (!parseNumber(text.substr(equals + 1), fault.low, fault.high, value)) {
      error = "bad number in \"" + std::string(text) + "\" (expected " + std::to_string(fault.low) +
              " to " + std::to_string(fault.high) + ")";
      return false;
    }
    if (name == "flaky-ack")
      faults.ackPercent = value;
    else if (name == "report-len")
      faults.reportLength = value;
    else if (name == "report-id")
      faults.reportId = static_cast<uint8_t>(value);
    else if (name == "max-packet")
      faults.maxPacket = static_cast<uint16_t>(value);
    else
      faults.rateHz = value;
    return true;
  }
  // A flag given a value, such as "no-ack=1", also ends here.
  error = "unknown fault \"" + std::string(text) + "\"";
  return false;
}

}  // namespace ce::device
