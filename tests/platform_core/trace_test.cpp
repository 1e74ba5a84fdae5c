// The trace: sinks see every line; memory keeps only a bounded window of the recent ones.
#include <ce/trace.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Trace, SinksSeeLinesAsTheyAreEmitted) {
  std::vector<std::string> seen;
  auto removeSink = ce::trace::addSink([&](const ce::trace::Line& line) {
    seen.push_back(ce::trace::format(line).substr(ce::trace::format(line).find('\t') + 1));
  });
  ce::trace::emit("usb", "setup=80 06");
  removeSink();
  ce::trace::emit("usb", "after removal");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "usb\tsetup=80 06");
  EXPECT_TRUE(ce::trace::contains("after removal"));
  ce::trace::clear();
  EXPECT_FALSE(ce::trace::contains("after removal"));
}

// A long run: three times as many lines as the trace keeps, numbered.
class LongTrace : public testing::Test {
 protected:
  void SetUp() override {
    ce::trace::clear();
    const std::string padding(100, '.');
    for (size_t bytes = 0; bytes < 3 * ce::trace::kKeptBytes; bytes += padding.size())
      ce::trace::emit("pointer", "line " + std::to_string(emitted++) + " " + padding);
  }
  void TearDown() override { ce::trace::clear(); }

  static std::string numbered(size_t n) { return "line " + std::to_string(n) + " "; }
  size_t emitted = 0;
};

TEST_F(LongTrace, KeepsTheMostRecentLinesWithinTheBound) {
  const std::vector<ce::trace::Line> lines = ce::trace::lines();
  size_t kept = 0;
  for (const ce::trace::Line& line : lines)
    kept += sizeof(line) + line.kind.size() + line.text.size();
  EXPECT_LE(kept, ce::trace::kKeptBytes);
  EXPECT_GE(kept, ce::trace::kKeptBytes * 3 / 4);  // a window, not a handful of lines
  ASSERT_FALSE(lines.empty());
  // The newest lines, in order and without a gap.
  const size_t first = emitted - lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    ASSERT_EQ(lines[i].text.rfind(numbered(first + i), 0), 0u) << lines[i].text;
}

TEST_F(LongTrace, ASearchTellsWhenOlderLinesAreNoLongerKept) {
  auto find = [](const std::string& text) {
    return ce::trace::search(
        [&](const ce::trace::Line& line) { return line.text.starts_with(text); });
  };
  ce::trace::Search newest = find(numbered(emitted - 1));
  EXPECT_TRUE(newest.found);
  ce::trace::Search oldest = find(numbered(0));
  EXPECT_FALSE(oldest.found);
  EXPECT_TRUE(oldest.olderDropped);
  EXPECT_TRUE(ce::trace::contains(numbered(emitted - 1)));

  ce::trace::clear();
  ce::trace::emit("pointer", "after the clear");
  EXPECT_FALSE(find(numbered(0)).olderDropped);
  EXPECT_FALSE(ce::trace::contains(numbered(0)));
}

// Short lines after a window of long ones: more lines fit, so the trace keeps more of them
// than it did while older ones were already being dropped.
TEST(Trace, ShorterLinesAfterLongerOnesKeepTheirOrder) {
  ce::trace::clear();
  size_t emitted = 0;
  auto emitNumbered = [&](size_t padding, size_t bytes) {
    for (size_t sent = 0; sent < bytes; sent += padding)
      ce::trace::emit("pointer",
                      "line " + std::to_string(emitted++) + " " + std::string(padding, '.'));
  };
  emitNumbered(500, 2 * ce::trace::kKeptBytes);
  emitNumbered(10, 20000);
  const std::vector<ce::trace::Line> lines = ce::trace::lines();
  ce::trace::clear();
  ASSERT_FALSE(lines.empty());
  const size_t first = emitted - lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    ASSERT_EQ(lines[i].text.rfind("line " + std::to_string(first + i) + " ", 0), 0u)
        << "line " << i << " of " << lines.size() << ": " << lines[i].text.substr(0, 20);
}

// contains() answers for every line since the clear; it does not guess about dropped ones.
TEST_F(LongTrace, ContainsRefusesToAnswerForLinesNoLongerKept) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ce::trace::contains(numbered(0)), "older lines are no longer kept");
}

}  // namespace
