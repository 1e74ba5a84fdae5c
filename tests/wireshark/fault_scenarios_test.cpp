// The dissector over captures of controllers plugged with faults (the scenarios of this
// folder): the decode shows what the trace says happened, and the expert infos name each
// fault as a person meets it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "captures.h"
#include "command_channel.h"

namespace wstest {
namespace {

// What the dropped touch reports of the scenario's plugs must say, in order: one for each
// plug with report-len=N (N not 6) or report-id=N (N not 2 or 3), as each plug's first
// report ends the driver's reading.
std::vector<std::string> droppedTouchMessages(const std::string& scenario) {
  std::vector<std::string> messages;
  std::ifstream in(std::filesystem::path(WIRESHARK_SCENARIOS) / (scenario + ".cesim"));
  static const std::regex plug(R"(^plug .*)");
  static const std::regex length(R"(report-len=(\d+))");
  static const std::regex id(R"(report-id=(\d+))");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, plug)) continue;
    if (std::regex_search(line, m, length) && m[1] != "6")
      messages.push_back("Touch report of " + m[1].str() + " bytes");
    else if (std::regex_search(line, m, id) && m[1] != "2" && m[1] != "3")
      messages.push_back("Report ID " + m[1].str() + " is not a touch report");
  }
  return messages;
}

class FaultScenario : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!tsharkInstalled()) GTEST_SKIP() << "tshark is not installed";
    loadRun(GetParam(), run_);
  }
  ScenarioRun run_;
};

// Commands, replies and touch reports as the trace has them; each retry, unanswered
// attempt, failed command and dropped touch report with its expert info.
TEST_P(FaultScenario, DecodesAsTracedAndNamesTheFault) {
  const TracedChannel channel = traceChannel(run_.trace);
  ASSERT_FALSE(channel.commands.empty());
  expectChannelAsTraced(channel, run_.decode);
  expectTableWritesAsTraced(channel, run_.decode);
  expectTouchesAsTraced(run_.trace, run_.decode);

  std::vector<std::string> dropped;
  for (const DecodedFrame& f : run_.decode.frames) {
    if (!f.has("utp.touch_dropped")) continue;
    EXPECT_FALSE(f.has("utp.x")) << "a dropped report read as a touch: " << f.first("_ws.col.Info");
    dropped.push_back(f.expertMessages());
  }
  const std::vector<std::string> expected = droppedTouchMessages(GetParam());
  ASSERT_EQ(dropped.size(), expected.size());
  for (size_t i = 0; i < dropped.size(); ++i) {
    EXPECT_EQ(dropped[i].rfind(expected[i], 0), 0u) << dropped[i];
    EXPECT_NE(dropped[i].find("the driver drops it and reads no more touches"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultScenario,
                         testing::Values("no_ack", "flaky_ack", "report_len", "report_id"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace wstest
