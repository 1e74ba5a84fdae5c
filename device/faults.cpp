#include "device/faults.h"

#include <charconv>

namespace ce::device {
namespace {

struct Fault {
  std::string_view name;
  std::string_view placeholder;  // as the fault list writes the value; empty: it takes none
  int low, high;
  void (*set)(Faults&, int value);
};

// In the order the plug line's documentation lists them.
constexpr Fault kFaults[] = {
    {"no-ack", "", 0, 0, [](Faults& f, int) { f.noAck = true; }},
    {"no-cr-ack", "", 0, 0, [](Faults& f, int) { f.noCrAck = true; }},
    {"flaky-ack", "P", 0, 100, [](Faults& f, int v) { f.ackPercent = v; }},
    {"report-len", "N", 0, 64, [](Faults& f, int v) { f.reportLength = v; }},
    {"report-id", "N", 0, 255, [](Faults& f, int v) { f.reportId = static_cast<uint8_t>(v); }},
    {"max-packet", "N", 0, 1023, [](Faults& f, int v) { f.maxPacket = static_cast<uint16_t>(v); }},
    {"bulk-endpoint", "", 0, 0, [](Faults& f, int) { f.bulkEndpoint = true; }},
    {"no-endpoints", "", 0, 0, [](Faults& f, int) { f.noEndpoints = true; }},
    {"alt-setting", "", 0, 0, [](Faults& f, int) { f.altSetting = true; }},
    {"no-transfer", "", 0, 0, [](Faults& f, int) { f.noTransfer = true; }},
    {"rate", "HZ", 1, 1000, [](Faults& f, int v) { f.rateHz = v; }},
};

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
  const std::string_view name = text.substr(0, equals);
  const bool valueGiven = equals != std::string_view::npos;
  for (const Fault& fault : kFaults) {
    if (name != fault.name || fault.placeholder.empty() == valueGiven) continue;
    int value = 0;
    if (valueGiven && !parseNumber(text.substr(equals + 1), fault.low, fault.high, value)) {
      error = "bad number in \"" + std::string(text) + "\" (expected " + std::to_string(fault.low) +
              " to " + std::to_string(fault.high) + ")";
      return false;
    }
    fault.set(faults, value);
    return true;
  }
  error = "unknown fault \"" + std::string(text) + "\"";
  return false;
}

std::vector<std::string> faultForms() {
  std::vector<std::string> forms;
  for (const Fault& fault : kFaults) {
    forms.emplace_back(fault.name);
    if (!fault.placeholder.empty()) forms.back() += "=" + std::string(fault.placeholder);
  }
  return forms;
}

}  // namespace ce::device
