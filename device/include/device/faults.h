// Faults a test can plug the controller with, named as on a scenario's `plug` line:
// no-ack, no-cr-ack, flaky-ack=P, report-len=N, report-id=N, max-packet=N, bulk-endpoint,
// no-endpoints, alt-setting, no-transfer, rate=HZ.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ce::device {

struct Faults {
  bool noAck = false;         // answers no command
  bool noCrAck = false;       // answers every command but "CR"
  int ackPercent = 100;       // answers a command with this probability
  int reportLength = 6;       // touch report length in bytes
  uint8_t reportId = 2;       // touch report ID
  uint16_t maxPacket = 8;     // wMaxPacketSize of the interrupt endpoint
  bool bulkEndpoint = false;  // the first endpoint is a bulk endpoint
  bool noEndpoints = false;   // the interface has no endpoint list
  bool altSetting = false;    // the first interface has bAlternateSetting 1
  bool noTransfer = false;    // the stack issues no transfer to the device
  int rateHz = 100;           // touch reports per second while the pen is down
};

// Adds one fault to `faults`. False with `error` set ("unknown fault \"x\"", "bad number in
// \"report-len=x\"") for anything else; the caller prefixes its file and line.
bool parseFault(std::string_view text, Faults& faults, std::string& error);

// Every fault as the list above writes it: "no-ack", ..., "flaky-ack=P", ...
std::vector<std::string> faultForms();

}  // namespace ce::device
