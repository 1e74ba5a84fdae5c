// What the driver did, as the host saw it: one "<kind>\t<text>" line per event, in the order
// the events happened, with the kinds and texts of cesim's trace (usb, pointer, debug,
// ioctl) so that the two can be compared line by line. Thread-safe.
#pragma once
#include <cstdint>
#include <string>

namespace pe_host {

// Lines go to `file` from now on; false when it cannot be written.
bool openLog(const std::string& file);
void logLine(const std::string& kind, const std::string& text);
// From now on each kind is written as "end:<kind>": what the host does after the scenario
// (its own unplug, to see the detach and the unload) is kept apart from what cesim did.
void logAfterScenario();

// Host milliseconds since the last call into the host from the driver or the controller:
// how long the device has been quiet.
uint32_t quietMs();
void noteActivity();

}  // namespace pe_host
