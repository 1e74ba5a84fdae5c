// The device trace: one line per event, "<device ms>\t<kind>\t<text>".
// Kinds: debug, pointer, usb, msgbox, window, ioctl, scenario (and others a subsystem adds).
#pragma once
#include <cstddef>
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

// Record a line. Thread-safe; the line is handed to every sink and kept.
void emit(std::string_view kind, std::string_view text);

// Sinks see every line as it is emitted; the return value removes the sink when called.
using Sink = std::function<void(const Line&)>;
std::function<void()> addSink(Sink sink);

// What the trace keeps of its lines: the most recent ones, up to this many bytes of them
// (their text and bookkeeping), so that a long run takes bounded memory. A sink sees every
// line; older lines are dropped from memory only.
constexpr size_t kKeptBytes = size_t{4} << 20;

// The kept lines, oldest first.
std::vector<Line> lines();

// A search of the kept lines: whether one matches, and whether lines were dropped since the
// last clear (then one that is not found may have been among them).
struct Search {
  bool found = false;
  bool olderDropped = false;
};
Search search(const std::function<bool(const Line&)>& match);

// Whether a line since the last clear contains TEXT. For tests, which clear the trace first
// and make far fewer lines than it keeps; where the kept lines cannot tell (TEXT not among
// them, older ones dropped), it ends the process with a message rather than answer wrongly.
bool contains(std::string_view text);

// Forget every line.
void clear();

// "12\tdebug\tTAVRIN: ..." as written to --trace.
std::string format(const Line& line);

}  // namespace ce::trace
