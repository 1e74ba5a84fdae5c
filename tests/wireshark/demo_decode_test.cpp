// The dissector over the demo's capture, checked against what the demo's trace and report
// say happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>

#include "captures.h"
#include "command_channel.h"

namespace wstest {
namespace {

// The tests share one decode of the demo, made once for the suite, since each would otherwise
// start tshark again. They read run_ and channel_ and do not change them.
class DemoDecode : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // run_ then stays null, and SetUp skips each test before anything follows the pointer.
    if (!tsharkInstalled()) return;
    run_ = new ScenarioRun;
    // An assertion that fails inside loadRun returns from loadRun alone, and this function goes
    // on. If that left no frames, the check in SetUp stops each test.
    loadRun("demo", *run_);
    channel_ = traceChannel(run_->trace);
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  void SetUp() override {
    if (!tsharkInstalled()) GTEST_SKIP() << "tshark is not installed";
    ASSERT_FALSE(run_->decode.frames.empty());
  }

  static const Decode& decode() { return run_->decode; }

  // The decoded command frames of the traced table write, in order.
  static std::vector<const DecodedFrame*> tableWriteFrames() {
    // The n-th decoded command frame is taken for the n-th traced command. This needs equal counts
    // on both sides, as expectChannelAsTraced asserts.
    const auto frames = commandFrames(decode());
    std::vector<const DecodedFrame*> table;
    for (size_t i = 0; i < frames.size(); ++i)
      if (channel_.commands[i].isTableWrite()) table.push_back(frames[i]);
    return table;
  }

  static ScenarioRun* run_;
  static TracedChannel channel_;
};

ScenarioRun* DemoDecode::run_ = nullptr;
TracedChannel DemoDecode::channel_;

TEST_F(DemoDecode, EveryCommandAndReplyIsDecodedAndEachReplyPairedWithItsCommand) {
  ASSERT_FALSE(channel_.commands.empty());
  expectChannelAsTraced(channel_, decode());
}

// The header's names, UTP_PARAM_HID_MODE for 0x45, as the dissector writes them: HIDMode.
TEST_F(DemoDecode, TheFourSettingsPushedAtAttachCarryTheNamesOfTheSharedHeader) {
  std::map<int, std::string> headerNames;
  static const std::regex define(R"(#define UTP_PARAM_(\w+) 0x([0-9A-Fa-f]+))");
  std::ifstream header(UTP_COMMANDS_HEADER);
  for (std::string line; std::getline(header, line);) {
    std::smatch m;
    // The linearization defines belong to the table and are no settings, so they are left out.
    // UTP_PARAM_HID_MODE 0x45 is stored as "HIDMODE" under 69.
    if (std::regex_search(line, m, define) && m[1].str().rfind("LINEARIZATION", 0) != 0) {
      std::string name = m[1];
      name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
      headerNames[std::stoi(m[2], nullptr, 16)] = name;
    }
  }
  ASSERT_EQ(headerNames.size(), 4u) << UTP_COMMANDS_HEADER;

  // The commands between the plug and the end of the attach, as the trace has them: the
  // first ones of the capture.
  size_t pushed = 0;
  // Counts the commands up to the first attach event. As they open the capture, the count also
  // tells how many command frames to look at.
  for (const TraceUsbLine& line : run_->trace.usb) {
    if (line.event.rfind("attach ", 0) == 0) break;
    if (line.isCommand()) ++pushed;
  }
  ASSERT_GT(pushed, 0u);
  std::set<int> indices;
  const auto frames = commandFrames(decode());
  for (size_t i = 0; i < pushed; ++i) {
    const DecodedFrame& f = *frames[i];
    const TracedCommand& traced = channel_.commands[i];
    SCOPED_TRACE(f.first("_ws.col.Info"));
    ASSERT_EQ(traced.letters, "SP");
    // Checked first because operator[] below would add an empty name for an unknown index.
    ASSERT_EQ(headerNames.count(traced.index), 1u) << "not a setting of the header";
    std::string shown = f.first("utp.param_name");
    // The dissector's mixed case and the header's capitals meet in upper case: HIDMode becomes
    // HIDMODE.
    std::transform(shown.begin(), shown.end(), shown.begin(), ::toupper);
    EXPECT_EQ(shown, headerNames[traced.index]);
    EXPECT_EQ(f.number("utp.param"), traced.index);
    EXPECT_EQ(f.number("utp.value"), traced.value);
    indices.insert(traced.index);
  }
  // The loop has shown each index to be in the header, so equal sizes mean that no setting was
  // left out. A setting sent again counts once.
  EXPECT_EQ(indices.size(), headerNames.size()) << "each setting once";
}

TEST_F(DemoDecode, TheTableWriteCarriesTheReportsTableAsOneGroup) {
  const std::map<int, int> table = reportTable(run_->report);
  ASSERT_EQ(table.size(), 50u) << "the report's linearization table";
  EXPECT_EQ(expectTableWritesAsTraced(channel_, decode()), 1);
  // A parameter written more than once keeps the value of its last write, which is compared with
  // the report.
  std::map<int, long> lastValue;
  for (const DecodedFrame* f : tableWriteFrames()) {
    // Parameter 27 has to appear as "table entry 13 y": 27 / 2 is 13 and the remainder 1 stands
    // for y.
    const long index = f->number("utp.param");
    lastValue[static_cast<int>(index)] = f->number("utp.value");
    // Entry e holds its raw x in parameter 2e and its raw y in 2e + 1.
    EXPECT_EQ(f->first("utp.param_name"),
              "table entry " + std::to_string(index / 2) + (index % 2 ? " y" : " x"));
    EXPECT_EQ(f->first("utp.table.complete"), "1") << f->first("_ws.col.Info");
  }
  for (const auto& [index, value] : table) {
    SCOPED_TRACE("parameter " + std::to_string(index));
    ASSERT_EQ(lastValue.count(index), 1u);
    EXPECT_EQ(lastValue[index], value);
  }
  // With the loop above this shows that no parameter outside the report's table was written.
  EXPECT_EQ(lastValue.size(), table.size());
}

TEST_F(DemoDecode, TsharkPrintsTheTableWriteAtTheEnd) {
  const auto frames = tableWriteFrames();
  ASSERT_FALSE(frames.empty());
  // Positions counted from 1, so that 0 can mean "none yet"; the accesses to commands below
  // subtract the 1 again.
  size_t first = 0, last = 0;
  for (size_t i = 0; i < channel_.commands.size(); ++i) {
    if (!channel_.commands[i].isTableWrite()) continue;
    if (!first) first = i + 1;
    last = i + 1;
  }
  // This is a separate tshark run over the same capture, and its printed line must agree with the
  // fields of the decoded frames.
  const std::string summary = tableWriteSummary(captureFolder("demo") / "usb.pcap");
  // device first last seconds writes retries parameters acknowledged result
  static const std::regex line(
      R"((\d+\.\d+) +(\d+) +(\d+) +([\d.]+) +(\d+) +(\d+) +(\d+) +(\d+) +(.*))");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(summary, m, line)) << summary;
  EXPECT_EQ(m[1].str(), frames.front()->first("usb.bus_id") + "." +
                            frames.front()->first("usb.device_address"));
  EXPECT_EQ(std::stoi(m[2]), frames.front()->frame());
  EXPECT_EQ(std::stoi(m[3]), frames.back()->frame());
  // The summary gives seconds and the trace whole milliseconds, so up to 1 ms of difference is
  // allowed. The span runs from the first table write sent to the last one sent, without the wait
  // for the final reply.
  EXPECT_NEAR(std::stod(m[4]) * 1000,
              channel_.commands[last - 1].ms - channel_.commands[first - 1].ms, 1.0);
  EXPECT_EQ(std::stoul(m[5]), frames.size());
  EXPECT_EQ(std::stoi(m[6]), frames.front()->number("utp.table.retries"));
  EXPECT_EQ(m[7].str(), "50");
  EXPECT_EQ(m[8].str(), "50");
  EXPECT_EQ(m[9].str(), "the whole table acknowledged");
}

TEST_F(DemoDecode, ThePlAfterTheTableIsDecodedWithItsAcknowledgement) {
  const auto frames = commandFrames(decode());
  const auto table = tableWriteFrames();
  ASSERT_FALSE(table.empty());
  int saves = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    // The trace picks the commands to check, so a "PL" that the dissector failed to recognize
    // shows up as a failure and is not passed over.
    if (channel_.commands[i].letters != "PL") continue;
    ++saves;
    const DecodedFrame& f = *frames[i];
    EXPECT_EQ(f.first("utp.command"), "PL");
    // table.back() is the last table write of the whole capture, so a save between two writes
    // would fail here.
    EXPECT_GT(f.frame(), table.back()->frame()) << "saved after the table's last write";
    EXPECT_EQ(f.first("utp.ack"), channel_.commands[i].succeeded() ? "1" : "0");
    EXPECT_NE(f.first("_ws.col.Info").find("save the parameters to flash"), std::string::npos);
  }
  EXPECT_GE(saves, 1) << "the demo saves its table";
}

TEST_F(DemoDecode, TouchReportsCarryTheCoordinatesTheDriverInjected) {
  // Two empty lists would compare as equal, so the trace must have pointer events.
  ASSERT_FALSE(run_->trace.pointer.empty());
  expectTouchesAsTraced(run_->trace, decode());
}

// The raw packets read as the utility reads them: during one touch the 12th to 21st
// contact packets are averaged (truncating), and a touch of 31 or more finishes a target.
TEST_F(DemoDecode, RawSamplesAverageToTheReportsNineTargets) {
  const auto targets = reportTargets(run_->report);
  ASSERT_EQ(targets.size(), 9u) << "the report's nine targets";
  std::vector<std::pair<int, int>> averages;
  // The number of contact packets already seen in this touch. It and the sums live outside the
  // frame loop because a touch runs over many frames, and one frame can hold several packets.
  int seen = 0;
  long sumX = 0, sumY = 0;
  std::pair<int, int> average;
  for (const DecodedFrame& f : decode().frames) {
    const auto contact = f.all("utp.raw.contact");
    const auto x = f.all("utp.raw.x");
    const auto y = f.all("utp.raw.y");
    // The three lists are read with one index, packet by packet, so they must be equally long.
    ASSERT_EQ(contact.size(), x.size());
    ASSERT_EQ(contact.size(), y.size());
    for (size_t i = 0; i < contact.size(); ++i) {
      // A packet without contact ends the touch. Its average is kept if at least 31 contact
      // packets came before; a shorter touch leaves nothing. A touch still held at the end of the
      // capture is not counted.
      if (contact[i] != "1") {
        if (seen > 30) averages.push_back(average);
        seen = 0;
        sumX = sumY = 0;
        continue;
      }
      // seen is the count before this packet, so 11 to 20 are the 12th to the 21st, ten samples,
      // which is why the sums are divided by 10.
      if (seen >= 11 && seen <= 20) {
        sumX += std::stol(x[i]);
        sumY += std::stol(y[i]);
      }
      if (seen == 30) average = {static_cast<int>(sumX / 10), static_cast<int>(sumY / 10)};
      // The cap must lie above 30, or the test for a finished touch would never hold.
      seen = std::min(seen + 1, 35);
    }
  }
  // Compares the number of targets and their order as well as the values.
  EXPECT_EQ(averages, targets);
}

TEST_F(DemoDecode, NothingIsMalformedOrOutOfSequence) {
  for (const DecodedFrame& f : decode().frames) {
    SCOPED_TRACE("frame " + std::to_string(f.frame()) + ", " + f.first("_ws.col.Info"));
    // The dissector also reports repeated commands and missing replies as expert messages, so this
    // requires a demo in which each command succeeded at its first attempt.
    EXPECT_EQ(f.expertMessages(), "");
    EXPECT_FALSE(f.has("_ws.malformed"));
  }
}

}  // namespace
}  // namespace wstest
