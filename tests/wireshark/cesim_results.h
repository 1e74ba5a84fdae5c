// What cesim wrote of a run, read back as the decode's expectations: the trace's control
// transfers and pointer events, and the tables of its calibration report.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace wstest {

// One `usb` line of the trace: a control transfer (setup and data), or an event of the
// stack such as "plug 7643:0001" or "attach TAVRIN1.dll accepted=1".
struct TraceUsbLine {
  double ms = 0;
  std::string event;           // empty for a control transfer
  std::vector<uint8_t> setup;  // 8 bytes
  std::vector<uint8_t> data;   // for IN what the device returned
  bool isCommand() const { return setup.size() == 8 && setup[0] == 0x21 && setup[1] == 0x09; }
  bool isReplyRead() const { return setup.size() == 8 && setup[0] == 0xA1 && setup[1] == 0x01; }
};

// mouse_event flags and coordinates of a `pointer` line.
struct TracePointer {
  unsigned flags = 0;
  long x = 0;
  long y = 0;
};

struct Trace {
  std::vector<TraceUsbLine> usb;
  std::vector<TracePointer> pointer;
};

// False with `error` naming the file and line that could not be read.
bool readTrace(const std::filesystem::path& file, Trace& trace, std::string& error);

// The calibration report's linearization table: parameter index to value.
std::map<int, int> reportTable(const std::string& reportText);

// The report's nine calibration targets: their averaged raw readings in the order measured.
std::vector<std::pair<int, int>> reportTargets(const std::string& reportText);

std::string readText(const std::filesystem::path& file);

}  // namespace wstest
