// The fuzz pass: one tshark over thousands of random frames on the controllers' endpoints.
// No Lua error on any frame, every frame of the controllers decoded, and wherever the frame
// was made well formed or broken in a known way, the decode says so: never a silent wrong
// decode.
#include <gtest/gtest.h>

#include <unistd.h>

#include "random_traffic.h"
#include "tshark_decode.h"

namespace wstest {
namespace {

constexpr uint32_t kSeed = 21;
constexpr int kTransfers = 3000;

TEST(DissectorFuzz, RandomFramesDecodeWithoutALuaErrorAndNeverSilentlyWrong) {
  if (!tsharkInstalled()) GTEST_SKIP() << "tshark is not installed";
  const RandomTraffic traffic = randomTraffic(kSeed, kTransfers);
  const auto file = std::filesystem::path(testing::TempDir()) /
                    ("utp-fuzz-" + std::to_string(getpid()) + ".pcap");
  std::string error;
  ASSERT_TRUE(writeUsbmonCapture(file, traffic.capture, error)) << error;
  const Decode decode = decodeCapture(file);
  std::filesystem::remove(file);
  ASSERT_EQ(decode.status, 0) << decode.errors;
  EXPECT_EQ(decode.luaErrors(), "") << "seed " << kSeed;
  ASSERT_EQ(decode.frames.size(), traffic.capture.records.size());

  for (const FrameExpectation& e : traffic.expectations) {
    const DecodedFrame& f = *decode.frame(e.frame);
    SCOPED_TRACE("seed " + std::to_string(kSeed) + ", frame " + std::to_string(e.frame) + " (" +
                 e.why + "): " + f.first("_ws.col.Info"));
    EXPECT_TRUE(f.has("utp.identified")) << "the controller's frame left to others";
    switch (e.kind) {
      case FrameExpectation::command:
        EXPECT_EQ(f.first("utp.command"), e.letters);
        EXPECT_EQ(f.number("utp.param"), e.index);
        EXPECT_EQ(f.number("utp.value"), e.value);
        EXPECT_FALSE(f.has("utp.malformed"));
        break;
      case FrameExpectation::malformedCommand:
        EXPECT_TRUE(f.has("utp.malformed"));
        EXPECT_EQ(f.first("_ws.col.Info").rfind("Malformed command", 0), 0u);
        break;
      case FrameExpectation::touch:
        EXPECT_EQ(f.first("utp.touch"), e.contact ? "1" : "0");
        EXPECT_EQ(f.number("utp.x"), e.x);
        EXPECT_EQ(f.number("utp.y"), e.y);
        EXPECT_FALSE(f.has("utp.touch_dropped"));
        break;
      case FrameExpectation::droppedTouch:
        EXPECT_TRUE(f.has("utp.touch_dropped"));
        EXPECT_FALSE(f.has("utp.x"));
        break;
      case FrameExpectation::decoded:
        break;
    }
  }
}

}  // namespace
}  // namespace wstest
