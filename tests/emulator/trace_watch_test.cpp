// `expect trace` on a long run: the texts a scenario expects are answered from every line,
// however many lines the trace no longer keeps.
#include <gtest/gtest.h>

#include <string>

#include "lines/trace_watch.h"

namespace ce::cesim {
namespace {

// Empties the trace around each test, because it is shared by the whole process and lines left by
// one test could answer the searches of the next.
class TraceWatchTest : public testing::Test {
 protected:
  void SetUp() override { ce::trace::clear(); }
  void TearDown() override { ce::trace::clear(); }

  // More lines than the trace keeps.
  void longRun() {
    const std::string padding(100, '.');
    // Only the 100 bytes of padding are counted per line, so what is emitted exceeds twice the
    // kept size and everything traced earlier is pushed out.
    for (size_t bytes = 0; bytes <= 2 * ce::trace::kKeptBytes; bytes += padding.size())
      ce::trace::emit("pointer", "report " + std::to_string(reports++) + " " + padding);
  }
  // Runs on across calls, so after longRun() the newest line carries reports - 1.
  size_t reports = 0;
};

TEST_F(TraceWatchTest, AnExpectedTextIsSeenHoweverLongAgo) {
  // The watch has to exist before the lines are emitted: after longRun() the attach line is gone
  // from the trace, and only what the watch noted as it passed can answer.
  TraceWatch watch({"accepted=1", "never traced", "attach"});
  ce::trace::emit("usb", "attach TAVRIN1.dll accepted=1");
  longRun();
  EXPECT_TRUE(watch.seen("accepted=1").found);
  EXPECT_TRUE(watch.seen("attach").found);
  EXPECT_FALSE(watch.seen("never traced").found);
  EXPECT_FALSE(watch.seen("never traced").olderDropped);  // a certain no
}

TEST_F(TraceWatchTest, TheScenariosOwnLinesAreNotSeen) {
  TraceWatch watch({"wanted text"});
  // The echo of an expect line contains the expected text itself, so counting it would make every
  // expectation come true.
  ce::trace::emit("scenario", "s.cesim:3: expect trace wanted text");
  EXPECT_FALSE(watch.seen("wanted text").found);
  ce::trace::emit("debug", "TAVRIN: wanted text");
  EXPECT_TRUE(watch.seen("wanted text").found);
}

TEST_F(TraceWatchTest, ATextNotExpectedInAdvanceIsAnsweredFromTheKeptLines) {
  TraceWatch watch({});
  ce::trace::emit("debug", "early line");
  ce::trace::emit("scenario", "s.cesim:1: an echo");
  EXPECT_TRUE(watch.seen("early line").found);
  EXPECT_FALSE(watch.seen("an echo").found);
  longRun();
  EXPECT_TRUE(watch.seen("report " + std::to_string(reports - 1) + " ").found);
  ce::trace::Search early = watch.seen("early line");
  EXPECT_FALSE(early.found);
  EXPECT_TRUE(early.olderDropped);  // the answer says it cannot be sure
}

TEST(TraceWatchTexts, AreThoseOfTheScenariosExpectTraceLines) {
  ce::scenario::Script script;
  script.lines.push_back({1, "", ce::scenario::ExpectTrace{"mouse_event 0x8002"}, {}, {}});
  script.lines.push_back({2, "", ce::scenario::Wait{10}, {}, {}});
  script.lines.push_back({3, "", ce::scenario::ExpectMsgbox{"not a trace text"}, {}, {}});
  script.lines.push_back({4, "", ce::scenario::ExpectTrace{"TAVRIN: attached"}, {}, {}});
  // Only the ExpectTrace steps contribute, in script order; the message box text is left out.
  EXPECT_EQ(TraceWatch::expectedIn(script),
            (std::vector<std::string>{"mouse_event 0x8002", "TAVRIN: attached"}));
}

}  // namespace
}  // namespace ce::cesim
