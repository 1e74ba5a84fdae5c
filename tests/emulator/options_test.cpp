#include <gtest/gtest.h>

#include "command_line/options.h"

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
  EXPECT_EQ(o.clock, ce::sched::ClockKind::virtualTime);
  EXPECT_FALSE(o.speed);
  EXPECT_FALSE(o.scheduleSeed);
  EXPECT_FALSE(o.trace);
  EXPECT_FALSE(o.pcap);
  EXPECT_TRUE(o.out.empty());
  EXPECT_FALSE(o.window);
  EXPECT_EQ(o.scenario, "s.cesim");
}

// Mixes both spellings of a value, --state=st and --screen 800x600. A lone - is read by its place:
// after --trace it is that option's value, at the end it is the scenario. --speed is accepted on
// the default virtual clock because --window makes the session live.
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

TEST(CesimOptions, TheWindowAloneNeedsNoScenarioAndRunsOnTheVirtualClockAtItsSpeed) {
  Options o;
  std::string error;
  ASSERT_TRUE(parseOptions({"--window", "--speed", "2"}, "/img", o, error)) << error;
  EXPECT_FALSE(o.scenario);
  EXPECT_EQ(o.clock, ce::sched::ClockKind::virtualTime);
  EXPECT_EQ(o.speed, 2);
  ASSERT_TRUE(parseOptions({"--window", "--clock", "real"}, "/img", o, error)) << error;
  EXPECT_EQ(o.clock, ce::sched::ClockKind::realTime);
}

TEST(CesimOptions, TheConsoleNeedsNoScenarioAndRecords) {
  Options o;
  std::string error;
  ASSERT_TRUE(parseOptions({"--console", "--record", "r.cesim", "s"}, "/img", o, error)) << error;
  EXPECT_TRUE(o.console);
  EXPECT_EQ(o.record, "r.cesim");
  EXPECT_EQ(o.scenario, "s");
  EXPECT_EQ(o.clock, ce::sched::ClockKind::virtualTime);
  ASSERT_TRUE(parseOptions({"--console"}, "/img", o, error)) << error;
  EXPECT_FALSE(o.scenario);
}

TEST(CesimOptions, TheClockAndItsOptions) {
  Options o;
  std::string error;
  ASSERT_TRUE(parseOptions({"--clock", "real", "--speed", "0.5", "s"}, "/img", o, error)) << error;
  EXPECT_EQ(o.clock, ce::sched::ClockKind::realTime);
  EXPECT_EQ(o.speed, 0.5);
  ASSERT_TRUE(parseOptions({"--clock=virtual", "--schedule-seed", "18446744073709551615", "s"},
                           "/img", o, error))
      << error;
  EXPECT_EQ(o.clock, ce::sched::ClockKind::virtualTime);
  EXPECT_EQ(o.scheduleSeed, 18446744073709551615u);
  EXPECT_FALSE(o.scheduleStalls);
  ASSERT_TRUE(parseOptions({"--schedule-seed", "4", "--schedule-stalls", "s"}, "/img", o, error))
      << error;
  EXPECT_TRUE(o.scheduleStalls);
}

struct BadArgs {
  std::vector<std::string> args;
  // The whole text, compared for equality, so a change of wording in parseOptions has to be made
  // here too.
  const char* message;
};

class BadOptions : public testing::TestWithParam<BadArgs> {};

TEST_P(BadOptions, AreRefusedWithAMessage) {
  Options o;
  std::string error;
  EXPECT_FALSE(parseOptions(GetParam().args, "/img", o, error));
  EXPECT_EQ(error, GetParam().message);
}

// Each row should break one rule only, or another check may answer first. The rows with a bad
// --speed therefore also give --clock real, since without it the missing live session could be
// reported instead. 1e-300 is above zero but below 0.1, so a test for a positive number would let
// it through; 640x48 fails on its height alone, 48 being under 64.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOptions,
    testing::Values(
        BadArgs{{}, "cesim: expected a scenario file, - for standard input, --window or --console"},
        BadArgs{{"--colour", "s"}, "cesim: unknown option \"--colour\""},
        BadArgs{{"s", "--state"}, "cesim: --state needs a value"},
        BadArgs{{"s", "--trace="}, "cesim: --trace needs a value"},
        BadArgs{{"s", "--clock", "real", "--speed", "0"},
                "cesim: --speed expects a number from 0.1 to 20 (beyond that the host cannot "
                "keep the device's timers), found \"0\""},
        BadArgs{{"s", "--clock", "real", "--speed", "1e-300"},
                "cesim: --speed expects a number from 0.1 to 20 (beyond that the host cannot "
                "keep the device's timers), found \"1e-300\""},
        BadArgs{{"s", "--clock", "real", "--speed", "fast"},
                "cesim: --speed expects a number from 0.1 to 20 (beyond that the host cannot "
                "keep the device's timers), found \"fast\""},
        BadArgs{{"s", "--speed", "2"},
                "cesim: --speed needs a live session (--window, --console) or the real clock "
                "(--clock real): a scenario alone on the virtual clock does not follow host time, "
                "and takes as long as the host needs"},
        BadArgs{{"s", "--clock", "fast"}, "cesim: --clock expects virtual or real, found \"fast\""},
        BadArgs{{"--console", "-"},
                "cesim: --console reads standard input itself: give the scenario as a file"},
        BadArgs{{"s", "--record", "r.cesim"},
                "cesim: --record records what a person does: it needs --window or --console"},
        BadArgs{{"--console", "--record", "-"},
                "cesim: --record needs a file: a recording named \"-\" would be read from "
                "standard input when it is replayed"},
        BadArgs{{"s", "--clock", "real", "--schedule-seed", "7"},
                "cesim: --schedule-seed needs the virtual clock: on the real clock the host "
                "decides which thread runs"},
        BadArgs{{"s", "--schedule-seed", "-1"},
                "cesim: --schedule-seed expects a whole number, found \"-1\""},
        BadArgs{{"s", "--schedule-stalls"},
                "cesim: --schedule-stalls needs --schedule-seed: the seed chooses which thread "
                "stalls, when and how long"},
        BadArgs{{"s", "--schedule-seed", "3", "--schedule-stalls=yes"},
                "cesim: --schedule-stalls takes no value"},
        BadArgs{{"s", "--screen", "640"},
                "cesim: --screen expects WxH (each 64 to 4096), found \"640\""},
        BadArgs{{"s", "--screen", "640x48"},
                "cesim: --screen expects WxH (each 64 to 4096), found \"640x48\""},
        BadArgs{{"s", "--screen", "640x480x2"},
                "cesim: --screen expects WxH (each 64 to 4096), found \"640x480x2\""},
        BadArgs{{"s", "--window=yes"}, "cesim: --window takes no value"},
        BadArgs{{"a", "b"}, "cesim: one scenario only, found \"a\" and \"b\""}));

// configure() checks what it is given by the command line's own rules, also where the
// command line does not reach (a speed given directly).
struct SettingsCase {
  const char* name;
  ce::sched::Settings settings;
  const char* problem;  // empty: they fit
};

class ScheduleSettings : public testing::TestWithParam<SettingsCase> {};

TEST_P(ScheduleSettings, FitTogetherOrSayWhy) {
  EXPECT_EQ(ce::sched::settingsProblem(GetParam().settings), GetParam().problem);
}

constexpr ce::sched::ClockKind kVirtual = ce::sched::ClockKind::virtualTime;
constexpr ce::sched::ClockKind kReal = ce::sched::ClockKind::realTime;
ce::sched::Settings settings(ce::sched::ClockKind clock, std::optional<double> speed,
                             bool paced = false, std::optional<uint64_t> seed = std::nullopt,
                             bool longStalls = false) {
  ce::sched::Settings s;
  s.clock = clock;
  s.speed = speed;
  s.paced = paced;
  s.seed = seed;
  s.longStalls = longStalls;
  return s;
}

constexpr const char* kOutOfRange =
    "--speed must be from 0.1 to 20 (beyond that the host cannot keep the device's timers)";

INSTANTIATE_TEST_SUITE_P(
    Table, ScheduleSettings,
    testing::Values(
        SettingsCase{"Defaults", {}, ""},
        SettingsCase{"APacedVirtualClockAtASpeed", settings(kVirtual, 2, true), ""},
        SettingsCase{"AnUnpacedVirtualClockAtASpeed", settings(kVirtual, 2),
                     "--speed needs a live session (--window, --console) or the real clock "
                     "(--clock real): a scenario alone on the virtual clock does not follow host "
                     "time, and takes as long as the host needs"},
        SettingsCase{"TheRealClockAtItsSlowest", settings(kReal, 0.1), ""},
        SettingsCase{"TheRealClockTooFast", settings(kReal, 20.5), kOutOfRange},
        SettingsCase{"APacedVirtualClockTooSlow", settings(kVirtual, 0.05, true), kOutOfRange},
        SettingsCase{"ASeedOnTheRealClock", settings(kReal, std::nullopt, false, 1),
                     "--schedule-seed needs the virtual clock: on the real clock the host decides "
                     "which thread runs"},
        SettingsCase{"StallsWithoutASeed",
                     settings(kVirtual, std::nullopt, false, std::nullopt, true),
                     "--schedule-stalls needs --schedule-seed: the seed chooses which thread "
                     "stalls, when and how long"}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

TEST(CesimOptions, ALiveSessionIsPacedAtItsSpeedAndAScenarioAloneIsNot) {
  Options o;
  std::string error;
  ASSERT_TRUE(parseOptions({"--console", "--speed", "2"}, "/img", o, error)) << error;
  EXPECT_TRUE(scheduleSettings(o).paced);
  EXPECT_EQ(scheduleSettings(o).speed, 2);
  ASSERT_TRUE(parseOptions({"s"}, "/img", o, error)) << error;
  EXPECT_FALSE(scheduleSettings(o).paced);
  EXPECT_FALSE(scheduleSettings(o).speed);
}

// The recording's replay command is made from the parsed options: every option that shapes a
// run must come back as it was, each alone and all together.
class CesimOptionArguments : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CesimOptionArguments, ParseBackIntoTheSameOptions) {
  Options parsed;
  std::string error;
  ASSERT_TRUE(parseOptions(GetParam(), "/img", parsed, error)) << error;
  Options again;
  const std::vector<std::string> args = optionArguments(parsed);
  ASSERT_TRUE(parseOptions(args, "/elsewhere", again, error)) << error;
  EXPECT_EQ(again, parsed) << testing::PrintToString(args);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CesimOptionArguments,
    testing::Values(std::vector<std::string>{"s.cesim"}, std::vector<std::string>{"-"},
                    std::vector<std::string>{"--image", "i", "s"},
                    std::vector<std::string>{"--state", "st", "s"},
                    std::vector<std::string>{"--screen", "800x600", "s"},
                    std::vector<std::string>{"--screen", "640x600", "s"},
                    std::vector<std::string>{"--no-taskbar", "s"},
                    std::vector<std::string>{"--clock", "real", "s"},
                    std::vector<std::string>{"--clock", "real", "--speed", "0.30000000000000004",
                                             "s"},
                    std::vector<std::string>{"--console", "--speed", "19.999", "s"},
                    std::vector<std::string>{"--schedule-seed", "18446744073709551615", "s"},
                    std::vector<std::string>{"--schedule-seed", "3", "--schedule-stalls", "s"},
                    std::vector<std::string>{"--trace", "-", "s"},
                    std::vector<std::string>{"--trace", "t", "s"},
                    std::vector<std::string>{"--pcap", "u.pcap", "s"},
                    std::vector<std::string>{"--out", "o", "s"},
                    std::vector<std::string>{"--window"}, std::vector<std::string>{"--console"},
                    std::vector<std::string>{"--console", "--record", "r.cesim"},
                    std::vector<std::string>{"--image",
                                             "a b",
                                             "--state",
                                             "it's",
                                             "--screen",
                                             "64x4096",
                                             "--no-taskbar",
                                             "--speed",
                                             "0.1",
                                             "--schedule-seed",
                                             "0",
                                             "--schedule-stalls",
                                             "--trace",
                                             "--x",
                                             "--pcap",
                                             "=",
                                             "--out",
                                             "o/p",
                                             "--window",
                                             "--console",
                                             "--record",
                                             "r",
                                             "s"}));

}  // namespace
}  // namespace ce::cesim
