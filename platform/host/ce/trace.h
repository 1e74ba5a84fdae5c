// The device trace: one line per event, "<device ms>\t<kind>\t<text>".
// Kinds: debug, pointer, usb, msgbox, window, ioctl, scenario (and others a subsystem adds).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ce::trace {

struct Line {
  uint32_t ms;
  std::string kind;
  std::string text;
};

// Record a line. Thread-safe; the line is kept and handed to every sink.
void emit(std::string_view kind, std::string_view text);

// Sinks see every line as it is emitted; the return value removes the sink when called.
using Sink = std::function<void(const Line&)>;
std::function<void()> addSink(Sink sink);

// Every line so far, and a search over them (for `expect trace`).
std::vector<Line> lines();
bool contains(std::string_view text);
void clear();

// "12\tdebug\tTAVRIN: ..." as written to --trace.
std::string format(const Line& line);

}  // namespace ce::trace
