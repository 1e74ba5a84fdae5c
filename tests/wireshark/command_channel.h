// The command channel as the trace saw it, and the check that the decode shows the same:
// every command with its parameter, value and attempt, and every reply paired with the
// command it answers, as the controller answers the last command it received.
#pragma once
#include <string>
#include <vector>

#include "cesim_results.h"
#include "tshark_decode.h"

namespace wstest {

struct TracedCommand {
  double ms = 0;
  std::vector<uint8_t> report;
  std::string letters;  // of the vocabulary, empty for anything else
  int index = -1;       // "SP" and "GP"
  int value = -1;       // "SP"
  int attempt = 1;      // sent again after an attempt that was not answered as its sender waits
  std::string answer;   // "acknowledgement", "value", "no reply", "other"; "" while unread
  bool succeeded() const { return answer == (letters == "GP" ? "value" : "acknowledgement"); }
  bool isTableWrite() const { return letters == "SP" && index >= 0 && index <= 0x31; }
};

struct TracedReply {
  double ms = 0;
  std::vector<uint8_t> data;
  int answers = -1;  // the command it answers (the first read after it), else -1
};

struct TracedChannel {
  std::vector<TracedCommand> commands;
  std::vector<TracedReply> replies;
};

TracedChannel traceChannel(const Trace& trace);

// The decode's command frames (the SET_REPORT submits) and reply frames (the GET_REPORT
// completions), in capture order.
std::vector<const DecodedFrame*> commandFrames(const Decode& decode);
std::vector<const DecodedFrame*> replyFrames(const Decode& decode);

// Adds a failure for every difference between the decode and the trace.
void expectChannelAsTraced(const TracedChannel& channel, const Decode& decode);

// Each run of table writes (commands "SP" to parameters 0x00..0x31 with nothing else sent
// in between) shows on each of its frames as one group: first and last write, writes,
// retries, parameters written and acknowledged. Returns the number of runs.
int expectTableWritesAsTraced(const TracedChannel& channel, const Decode& decode);

// Every touch report the driver took shows with the pointer events it injected: 0x8002
// (pen down) or 0x8004 (up), at X and Y times 16.
void expectTouchesAsTraced(const Trace& trace, const Decode& decode);

}  // namespace wstest
