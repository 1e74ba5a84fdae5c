// A schedule seed's hold-offs: within the device's own timing (at most 20 ms) by default,
// longer only with CE_TEST_SCHEDULE_STALLS, and those named for the failures they may
// explain. Each case is a device of its own, started with its seed.
#include <ce/scheduler.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "thread_helpers.h"

namespace {

struct HoldOffCase {
  const char* name;
  bool longStalls;
  const char* expected;  // what the device says of the longest hold-off and the stalls
};

class SeededHoldOffs : public ::testing::TestWithParam<HoldOffCase> {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A thread that polls the tick count for 5 s of device time sees each hold-off as a jump.
TEST_P(SeededHoldOffs, LastNoLongerThanTheSeedMayHoldAThread) {
  const char* clock = std::getenv("CE_TEST_CLOCK");
  if (clock && std::string_view(clock) == "real") GTEST_SKIP() << "seeds need the virtual clock";
  EXPECT_EXIT(
      {
        setenv("CE_TEST_SCHEDULE_SEED", "7", 1);
        if (GetParam().longStalls) setenv("CE_TEST_SCHEDULE_STALLS", "1", 1);
        DWORD longest = 0;
        HANDLE poller = startThread([&] {
          const DWORD start = GetTickCount();
          for (DWORD last = start; last - start < 5000;) {
            const DWORD now = GetTickCount();
            longest = std::max(longest, now - last);
            last = now;
          }
          return DWORD{0};
        });
        WaitForSingleObject(poller, INFINITE);
        std::fprintf(stderr, "longest %u ms; stalls: %s\n", static_cast<unsigned>(longest),
                     ce::sched::stallsSoFar().c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, SeededHoldOffs,
    ::testing::Values(HoldOffCase{"WithinTheDevicesTiming", false, "longest 20 ms; stalls: \n"},
                      HoldOffCase{
                          "WithStalls", true,
                          "longest (100|300|1200|2500) ms; stalls: thread 2 \"[^\"]*\" held off at "
                          "[0-9]+\\.[0-9][0-9][0-9] s for (100|300|1200|2500) ms"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
