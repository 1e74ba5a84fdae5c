// Boots the emulated device in the order its parts depend on each other, and powers it off.
#pragma once
#include <string>
#include <vector>

#include "command_line/options.h"
#include "machine/state_folder.h"
#include "machine/trace_file.h"

namespace ce::cesim {

struct PoweredDevice {
  StateFolder state;
  TraceFile trace;
  bool capturing = false;
};

// The image first, then the trace, so it sees everything; then the clock, the screen, the
// registry hive of the state folder (`device.state`, prepared before), the shell and the
// USB capture. False with a message.
bool powerOn(const Options& options, PoweredDevice& device, std::string& error);

// Ends the capture and the trace and removes a temporary state folder. Programs and the
// driver are not torn down: the device simply loses power. Returns a message, naming the
// file, for the trace and for the capture where part of it could not be written.
std::vector<std::string> powerOff(PoweredDevice& device);

}  // namespace ce::cesim
