// What the driver did, as cesim's trace and the PE host's log tell it, side by side: the
// control transfers (`usb`: setup, data, flags as the stack saw them; plug, attach, unplug
// and detach), the pointer events, the debug lines and the control codes' outcomes (`ioctl`),
// in order, without times. The host's own lines after the scenario ("end:usb", ...) are not
// cesim's and stay out.
//
// Byte for byte, but for one thing the two platforms cannot share: the address of a record in
// the device's memory (0x10000000 and up), which cesim lays out with 64-bit pointers and the
// PE driver's host with 32-bit ones. In a debug line such a number reads "<device memory>".
// And an `ioctl` line whose open failed ends at its error number: cesim goes on to tell the
// person why the plugged controller has no driver.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace toolchain_test {

// From cesim's --trace file ("<ms>\t<kind>\t<text>") or the host's ("<kind>\t<text>").
std::vector<std::string> comparedLines(const std::string& trace);

// cesim's trace without the person's clicks: the pointer lines that follow a scenario's
// `click` line are the mouse of the person at the window, which the PE host moves on Wine's
// desktop, where a button lies where Wine's fonts put it.
std::string withoutClicks(const std::string& cesimTrace);

// Norvik's calibration reads the controller on its 20 ms timer; with nothing to tell, each
// read fetches an empty reply. How many fall between two lines of a scenario is the timer's
// (host time under Wine, device time in cesim), not the driver's: each run of them reads as
// one line.
std::vector<std::string> withEmptyReadRunsAsOne(const std::vector<std::string>& lines);

// "" when equal; else the first difference, with its line number and both lines.
std::string firstDifference(const std::vector<std::string>& cesim,
                            const std::vector<std::string>& host);

// The host's "end:unload" line's text; "(no unload line)" when it has none.
std::string unloadLine(const std::string& hostTrace);

// Lines per kind: "usb 30, pointer 44, debug 6, ioctl 1".
std::string countsByKind(const std::vector<std::string>& lines);

// The calibration's table writes: each "SP" to parameters 0x00..0x31 a trace shows, in order,
// as "ii vvvv" (parameter and value in hex).
std::vector<std::string> tableWrites(const std::string& trace);

// A hive in regedit's text, each key's values in name order and without blank lines: two
// registries with the same keys and values read the same, whatever order each keeps.
std::vector<std::string> canonicalHive(const std::string& text);

}  // namespace toolchain_test
