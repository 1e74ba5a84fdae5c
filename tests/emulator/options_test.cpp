#include <gtest/gtest.h>

#include "options.h"

namespace ce::cesim {
namespace {

TEST(CesimOptions, DefaultsLeaveTheBuildsImageAndAFreshState) {
  Options o;
  std::string error;
  ASSERT_TRUE(parseOptions({"s.cesim"}, "/img", o, error)) << error;
  EXPECT_EQ(o.image, "/img");
  EXPECT_FALSE(o.state);
  EXPECT_EQ(o.width, 640);
  EXPECT_EQ(o.height, 480);
  EXPECT_TRUE(o.taskbar);
  EXPECT_EQ(o.speed, 1);
  EXPECT_FALSE(o.trace);
  EXPECT_FALSE(o.pcap);
  EXPECT_TRUE(o.out.empty());
  EXPECT_FALSE(o.window);
  EXPECT_EQ(o.scenario, "s.cesim");
}

TEST(CesimOptions, TakesEveryOption) {
  Options o;
  std::string error;
  ASSERT_TRUE(
      parseOptions({"--image", "i", "--state=st", "--screen", "800x600", "--no-taskbar", "--speed",
                    "2.5", "--trace", "-", "--pcap", "u.pcap", "--out", "o", "--window", "-"},
                   "/img", o, error))
      << error;
  EXPECT_EQ(o.image, "i");
  EXPECT_EQ(o.state, "st");
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);
  EXPECT_FALSE(o.taskbar);
  EXPECT_EQ(o.speed, 2.5);
  EXPECT_EQ(o.trace, "-");
  EXPECT_EQ(o.pcap, "u.pcap");
  EXPECT_EQ(o.out, "o");
  EXPECT_TRUE(o.window);
  EXPECT_EQ(o.scenario, "-");
}

TEST(CesimOptions, TheWindowAloneNeedsNoScenario) {
  Options o;
  std::string error;
  ASSERT_TRUE(parseOptions({"--window"}, "/img", o, error)) << error;
  EXPECT_FALSE(o.scenario);
}

struct BadArgs {
  std::vector<std::string> args;
  const char* message;
};

class BadOptions : public testing::TestWithParam<BadArgs> {};

TEST_P(BadOptions, AreRefusedWithAMessage) {
  Options o;
  std::string error;
  EXPECT_FALSE(parseOptions(GetParam().args, "/img", o, error));
  EXPECT_EQ(error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadOptions,
    testing::Values(
        BadArgs{{}, "cesim: expected a scenario file, - for standard input, or --window"},
        BadArgs{{"--colour", "s"}, "cesim: unknown option \"--colour\""},
        BadArgs{{"s", "--state"}, "cesim: --state needs a value"},
        BadArgs{{"s", "--trace="}, "cesim: --trace needs a value"},
        BadArgs{{"s", "--speed", "0"},
                "cesim: --speed expects a number above 0 (at most 10000), found \"0\""},
        BadArgs{{"s", "--speed", "fast"},
                "cesim: --speed expects a number above 0 (at most 10000), found \"fast\""},
        BadArgs{{"s", "--screen", "640"},
                "cesim: --screen expects WxH (each 64 to 4096), found \"640\""},
        BadArgs{{"s", "--screen", "640x48"},
                "cesim: --screen expects WxH (each 64 to 4096), found \"640x48\""},
        BadArgs{{"s", "--screen", "640x480x2"},
                "cesim: --screen expects WxH (each 64 to 4096), found \"640x480x2\""},
        BadArgs{{"s", "--window=yes"}, "cesim: --window takes no value"},
        BadArgs{{"a", "b"}, "cesim: one scenario only, found \"a\" and \"b\""}));

}  // namespace
}  // namespace ce::cesim
