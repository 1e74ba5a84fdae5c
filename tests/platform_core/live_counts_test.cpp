// The live counts: a Counter and adjust() on the same name keep one count, which count()
// and all() report.
#include <ce/live_counts.h>

#include <gtest/gtest.h>

namespace {

TEST(LiveCountsTest, ACounterAndAdjustKeepOneCountByName) {
  const int64_t before = ce::live::count("live-counts-test");
  ce::live::adjust("live-counts-test", 2);
  ce::live::Counter counter("live-counts-test");
  counter.adjust(3);
  counter.adjust(-1);
  EXPECT_EQ(ce::live::count("live-counts-test"), before + 4);
  ce::live::adjust("live-counts-test", -4);
  EXPECT_EQ(ce::live::count("live-counts-test"), before);

  ce::live::Counter fresh("live-counts-test-fresh");
  fresh.adjust(7);
  EXPECT_EQ(ce::live::all().at("live-counts-test-fresh"), 7);
  EXPECT_EQ(ce::live::count("live-counts-test-fresh"), 7);
}

}  // namespace
