/*
 * Rebuilds the command and reply exchange from the trace and holds the dissector's output against
 * it. traceChannel walks the USB lines once, numbering repeated attempts and giving each reply to
 * the command before it. The expect functions then match the n-th traced item with the n-th
 * decoded frame, so they compare the counts before they index. The table check further gathers
 * neighbouring table writes into runs and works out the totals that each frame of a run should
 * show.
 */
#include "command_channel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace wstest {
namespace {

// The letters and arguments between SOH and CR of a command report 01 N 01 ... 0D.
void readCommand(TracedCommand& command) {
  // The second byte counts the bytes after it, so it is the size less 2. For 01 06 01 47 50 30 41
  // 0D the size is 8, the body "GP0A" and the index 10. A report of another shape keeps empty
  // letters and index -1.
  const std::vector<uint8_t>& r = command.report;
  if (r.size() < 5 || r[0] != 0x01 || r[1] + 2u != r.size() || r[2] != 0x01 || r.back() != 0x0D)
    return;
  const std::string body(r.begin() + 3, r.end() - 1);
  for (const char* letters : {"SP", "GP", "CR", "PD", "PL", "R"}) {
    if (body.rfind(letters, 0) == 0) {
      command.letters = letters;
      break;
    }
  }
  // Two letters, two hex digits of index and four of value: "SP0A01F4" is index 10, value 500.
  // With another length both stay -1, and the command does not count as a table write.
  if (command.letters == "SP" && body.size() == 8) {
    command.index = std::stoi(body.substr(2, 2), nullptr, 16);
    command.value = std::stoi(body.substr(4, 4), nullptr, 16);
  } else if (command.letters == "GP" && body.size() == 4) {
    command.index = std::stoi(body.substr(2, 2), nullptr, 16);
  }
}

// A reply report by the acknowledgement and value rules: 01 M 01 30 0D, 01 M 01 dddd 0D.
std::string answerOf(const std::vector<uint8_t>& d) {
  // The buffer may be longer than the reply, so the count byte and the buffer size are both
  // checked before the bytes are read. An acknowledgement needs a count of at least 3, a value at
  // least 6.
  if (d.size() < 2 || d[0] != 0x01 || d[1] == 0) return "no reply";
  if (d[1] >= 3 && d.size() >= 5 && d[2] == 0x01 && d[3] == 0x30 && d[4] == 0x0D)
    return "acknowledgement";
  if (d[1] >= 6 && d.size() >= 8 && d[2] == 0x01 && d[7] == 0x0D) return "value";
  return "other";
}

// Call this just for a reply that answerOf named "value": that guarantees the bytes 3 to 6. The
// digits are hexadecimal, so "01F4" gives 500.
int traceValue(const std::vector<uint8_t>& d) {
  return std::stoi(std::string(d.begin() + 3, d.begin() + 7), nullptr, 16);
}

}  // namespace

TracedChannel traceChannel(const Trace& trace) {
  TracedChannel channel;
  // An index and not a pointer, because push_back may move the commands. -1 means that no command
  // has been seen.
  int last = -1;
  for (const TraceUsbLine& line : trace.usb) {
    if (line.isCommand()) {
      TracedCommand command;
      command.ms = line.ms;
      command.report = line.data;
      readCommand(command);
      if (last >= 0) {
        // The same bytes again count as a further attempt unless the previous one succeeded; an
        // answer never read counts as no success. Three equal commands without an acknowledgement
        // get attempts 1, 2 and 3, while a repeat after a success starts at 1 again.
        const TracedCommand& previous = channel.commands[static_cast<size_t>(last)];
        if (previous.report == command.report && !previous.succeeded())
          command.attempt = previous.attempt + 1;
      }
      channel.commands.push_back(command);
      last = static_cast<int>(channel.commands.size()) - 1;
    } else if (line.isReplyRead()) {
      TracedReply reply;
      reply.ms = line.ms;
      reply.data = line.data;
      // The first read after a command settles its answer, even when it brought nothing. Later
      // reads before the next command keep answers at -1.
      if (last >= 0 && channel.commands[static_cast<size_t>(last)].answer.empty()) {
        reply.answers = last;
        channel.commands[static_cast<size_t>(last)].answer = answerOf(line.data);
      }
      channel.replies.push_back(reply);
    }
  }
  return channel;
}

// The pointers lead into decode.frames, so the decode must outlive the result and stay unchanged.
std::vector<const DecodedFrame*> commandFrames(const Decode& decode) {
  std::vector<const DecodedFrame*> frames;
  for (const DecodedFrame& f : decode.frames)
    if (f.submit() && f.has("utp.command")) frames.push_back(&f);
  return frames;
}

std::vector<const DecodedFrame*> replyFrames(const Decode& decode) {
  std::vector<const DecodedFrame*> frames;
  for (const DecodedFrame& f : decode.frames)
    if (!f.submit() && f.has("utp.reply")) frames.push_back(&f);
  return frames;
}

void expectChannelAsTraced(const TracedChannel& channel, const Decode& decode) {
  const auto commands = commandFrames(decode);
  const auto replies = replyFrames(decode);
  // The loops below use one index for both sides, so unequal counts have to end the check here.
  ASSERT_EQ(commands.size(), channel.commands.size()) << "commands in the trace and the capture";
  ASSERT_EQ(replies.size(), channel.replies.size()) << "reply reads in the trace and the capture";
  for (size_t i = 0; i < commands.size(); ++i) {
    const TracedCommand& traced = channel.commands[i];
    const DecodedFrame& f = *commands[i];
    SCOPED_TRACE("command frame " + std::to_string(f.frame()) + ", " + f.first("_ws.col.Info"));
    EXPECT_EQ(f.first("utp.command"), traced.letters);
    // A command without a parameter or value has -1 on the traced side, and the frame's number has
    // to come out as -1 too.
    EXPECT_EQ(f.number("utp.param"), traced.index);
    EXPECT_EQ(f.number("utp.value"), traced.value);
    EXPECT_EQ(f.number("utp.attempt"), traced.attempt);
    if (traced.attempt > 1) {
      EXPECT_NE(f.expertMessages().find("sent again: attempt " + std::to_string(traced.attempt)),
                std::string::npos);
    }
    EXPECT_EQ(f.has("utp.reply_in"), !traced.answer.empty());
  }
  for (size_t j = 0; j < replies.size(); ++j) {
    const TracedReply& traced = channel.replies[j];
    const DecodedFrame& f = *replies[j];
    SCOPED_TRACE("reply frame " + std::to_string(f.frame()) + ", " + f.first("_ws.col.Info"));
    if (traced.answers < 0) {
      EXPECT_FALSE(f.has("utp.reply_to")) << "a reply that answers no command";
      continue;
    }
    const TracedCommand& command = channel.commands[static_cast<size_t>(traced.answers)];
    const DecodedFrame& commandFrame = *commands[static_cast<size_t>(traced.answers)];
    EXPECT_EQ(f.number("utp.reply_to"), commandFrame.frame());
    // The link is checked from both ends: the reply names its command's frame, and the command
    // names its reply's.
    EXPECT_EQ(commandFrame.number("utp.reply_in"), f.frame());
    EXPECT_EQ(f.first("utp.command"), command.letters);
    // The trace counts whole milliseconds, the capture microseconds.
    EXPECT_NEAR(std::stod(f.first("utp.reply_time")) * 1000, traced.ms - command.ms, 1.0);
    // The trace has no finer name for such a reply, so the decode may call it anything but the two
    // regular kinds.
    if (command.answer == "other") {
      EXPECT_NE(f.first("utp.reply"), "acknowledgement");
      EXPECT_NE(f.first("utp.reply"), "value");
    } else {
      EXPECT_EQ(f.first("utp.reply"), command.answer);
    }
    if (command.answer == "value") {
      EXPECT_EQ(f.number("utp.value"), traceValue(traced.data));
    }
    // "GP" is left out because it succeeds with a value, not with an acknowledgement.
    if (command.letters != "GP") {
      EXPECT_EQ(f.first("utp.ack") == "1", command.succeeded());
    }
    if (command.answer == "no reply") {
      EXPECT_NE(f.expertMessages().find("No reply to"), std::string::npos);
    }
    // A command counts as failed from its fourth unsuccessful attempt on; the first three carry no
    // such mark.
    EXPECT_EQ(f.has("utp.failed"), !command.succeeded() && command.attempt >= 4);
  }
}

int expectTableWritesAsTraced(const TracedChannel& channel, const Decode& decode) {
  const auto frames = commandFrames(decode);
  if (frames.size() != channel.commands.size()) {
    // ASSERT macros cannot be used in a function that returns a value, hence the recorded failure
    // and the return.
    ADD_FAILURE() << "commands in the trace and the capture differ";
    return 0;
  }
  int runs = 0;
  for (size_t begin = 0; begin < frames.size();) {
    if (!channel.commands[begin].isTableWrite()) {
      ++begin;
      continue;
    }
    // The run is [begin, end). The command at begin is a table write, so end moves by at least one
    // and the outer loop makes progress.
    size_t end = begin;
    int retries = 0;
    std::map<int, bool> acknowledged;  // by parameter: its latest write
    for (; end < frames.size() && channel.commands[end].isTableWrite(); ++end) {
      if (channel.commands[end].attempt > 1) ++retries;
      // A later write of the same parameter replaces the earlier result. Parameter 7 written
      // unanswered and then acknowledged gives 2 writes, 1 retry, 1 parameter and 1 acknowledged.
      acknowledged[channel.commands[end].index] = channel.commands[end].succeeded();
    }
    long acked = 0;
    for (const auto& [index, ok] : acknowledged) acked += ok;
    ++runs;
    for (size_t i = begin; i < end; ++i) {
      const DecodedFrame& f = *frames[i];
      SCOPED_TRACE("table write frame " + std::to_string(f.frame()) + ", " +
                   f.first("_ws.col.Info"));
      EXPECT_EQ(f.number("utp.table.write"), static_cast<long>(i - begin + 1));
      EXPECT_EQ(f.number("utp.table.first"), frames[begin]->frame());
      EXPECT_EQ(f.number("utp.table.last"), frames[end - 1]->frame());
      EXPECT_EQ(f.number("utp.table.writes"), static_cast<long>(end - begin));
      EXPECT_EQ(f.number("utp.table.retries"), retries);
      EXPECT_EQ(f.number("utp.table.parameters"), static_cast<long>(acknowledged.size()));
      EXPECT_EQ(f.number("utp.table.acknowledged"), acked);
      // The table has the parameters 0x00 to 0x31, which makes 50. One parameter whose latest
      // write failed leaves it incomplete.
      EXPECT_EQ(f.first("utp.table.complete"), acked == 50 ? "1" : "0");
    }
    begin = end;
  }
  return runs;
}

void expectTouchesAsTraced(const Trace& trace, const Decode& decode) {
  // 0x8002 and 0x8004 are MOUSEEVENTF_ABSOLUTE with LEFTDOWN or LEFTUP. Pointer lines with other
  // flags are not compared with touch frames.
  std::vector<TracePointer> injected;
  for (const TracePointer& p : trace.pointer)
    if (p.flags == 0x8002 || p.flags == 0x8004) injected.push_back(p);
  std::vector<const DecodedFrame*> touches;
  for (const DecodedFrame& f : decode.frames)
    if (f.has("utp.touch")) touches.push_back(&f);
  ASSERT_EQ(touches.size(), injected.size()) << "touch reports taken and pointer events";
  for (size_t i = 0; i < touches.size(); ++i) {
    const DecodedFrame& f = *touches[i];
    SCOPED_TRACE("touch frame " + std::to_string(f.frame()) + ", " + f.first("_ws.col.Info"));
    EXPECT_EQ(f.first("utp.touch") == "1" ? 0x8002u : 0x8004u, injected[i].flags);
    EXPECT_EQ(f.number("utp.x") * 16, injected[i].x);
    EXPECT_EQ(f.number("utp.y") * 16, injected[i].y);
  }
}

}  // namespace wstest
