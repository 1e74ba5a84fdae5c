// A randomized controller, drawn from one seed so that a failing case can be replayed:
// the descriptors it reports (sound, odd, lying or truncated), how it answers the command
// channel, what it sends on its interrupt endpoint, and what the driver must make of it.
#pragma once
#include <ce/usb_host.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hostile {

// What the driver must do with the device, where its descriptors make that certain.
enum class Expectation { accept, refuse, unknown };

// Relative weights of the ways a GET_REPORT is answered.
struct ReplyWeights {
  int proper;       // the reply a controller gives to the last command
  int nearReply;    // report ID 1 with a random length byte and payload
  int randomBytes;  // 0 to 16 random bytes
  int stall;
  int noResponse;
};

struct Profile {
  std::vector<uint8_t> deviceDescriptor;
  std::vector<uint8_t> configuration;       // what GET_DESCRIPTOR(configuration) returns
  std::vector<uint8_t> configurationLater;  // what later reads return
  int descriptorFailPercent = 0;            // GET_DESCRIPTOR stalls
  int commandFailPercent = 0;               // SET_REPORT stalls or is not answered
  ReplyWeights replies{};
  bool refusesTransfers = false;
  std::vector<std::optional<ce::usb::Packet>> interruptScript;  // nullopt: nothing ready yet
  Expectation expectation = Expectation::unknown;
  std::string summary;  // what was drawn, for failure messages
};

Profile RandomProfile(uint64_t seed);

}  // namespace hostile
