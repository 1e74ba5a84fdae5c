// The demo's capture in the forms a capture of a real controller takes: with the older
// usbmon header (LINKTYPE_USB_LINUX, 48 bytes), begun after the controller was enumerated
// (no vendor and product ID to go by: its first command shows it), and holding touch
// reports only, which nothing but the preference utp.devices can tie to the controller.
#include <gtest/gtest.h>

#include "captures.h"
#include "command_channel.h"
#include "usbmon_file.h"

namespace wstest {
namespace {

enum class Keep { everything, fromTheFirstCommand, touchReportsOnly };

struct Variant {
  const char* name;
  uint32_t linkType;
  Keep keep;
  bool namedByPreference;
  const char* foundBy;  // what utp.identified begins with; null: nothing is decoded
};

// GoogleTest finds this by name and prints the variant's name in failures instead of the raw bytes
// of the struct.
void PrintTo(const Variant& v, std::ostream* os) {
  *os << v.name;
}

// A submission ('S') whose setup packet starts with 0x21 0x09, the HID class request SET_REPORT.
// hasSetup is tested first, as the setup bytes mean nothing without it.
bool isCommandSubmit(const UsbmonRecord& r) {
  return r.type == 'S' && r.hasSetup && r.setup[0] == 0x21 && r.setup[1] == 0x09;
}

// Filters the demo's capture down to one variant, writes that to a temporary file and decodes it.
// trace_ stays the trace of the whole demo, so a test must compare just the parts its variant
// kept.
class CaptureVariant : public testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    if (!tsharkInstalled()) GTEST_SKIP() << "tshark is not installed";
    const auto folder = captureFolder("demo");
    std::string error;
    ASSERT_TRUE(readTrace(folder / "trace.txt", trace_, error)) << error;
    UsbmonCapture demo;
    ASSERT_TRUE(readUsbmonCapture(folder / "usb.pcap", demo, error)) << error;
    UsbmonCapture variant;
    variant.linkType = GetParam().linkType;
    bool commandSeen = false;
    for (const UsbmonRecord& r : demo.records) {
      // Once true it stays true, so the first command itself and whatever follows it are kept.
      commandSeen = commandSeen || isCommandSubmit(r);
      const Keep keep = GetParam().keep;
      // Transfer type 1 is usbmon's number for interrupt transfers, which carry the touch reports.
      if (keep == Keep::everything || (keep == Keep::fromTheFirstCommand && commandSeen) ||
          (keep == Keep::touchReportsOnly && r.transfer == 1))
        variant.records.push_back(r);
    }
    ASSERT_FALSE(variant.records.empty());
    // The preference names a device as bus.device, for example 1.4, and the first record kept
    // supplies both numbers.
    const UsbmonRecord& any = variant.records.front();
    const std::string address = std::to_string(any.bus) + "." + std::to_string(any.device);
    // The variant's name and the process ID keep tests that run in parallel from writing the same
    // file.
    file_ = std::filesystem::path(testing::TempDir()) /
            (std::string("utp-") + GetParam().name + "-" + std::to_string(getpid()) + ".pcap");
    ASSERT_TRUE(writeUsbmonCapture(file_, variant, error)) << error;
    std::vector<std::string> options;
    if (GetParam().namedByPreference) options = {"-o", "utp.devices:" + address};
    decode_ = decodeCapture(file_, options);
    ASSERT_EQ(decode_.status, 0) << decode_.errors;
    // A script error could leave nothing decoded, which is exactly what the unnamed variant
    // expects, so it is ruled out before the test body runs.
    ASSERT_EQ(decode_.luaErrors(), "");
  }
  void TearDown() override {
    // TearDown also runs after a skip or an early failure in SetUp, when no file name has been set
    // yet.
    if (!file_.empty()) std::filesystem::remove(file_);
  }

  Trace trace_;
  Decode decode_;
  std::filesystem::path file_;
};

TEST_P(CaptureVariant, DecodesAsTheTraceSaysOrNotAtAll) {
  const Variant& v = GetParam();
  int decoded = 0;
  for (const DecodedFrame& f : decode_.frames) {
    if (!f.has("utp.identified")) continue;
    ++decoded;
    // Stops the test before a null foundBy reaches rfind below, which looks for it as a prefix.
    ASSERT_NE(v.foundBy, nullptr) << "frame " << f.frame()
                                  << " decoded: " << f.first("_ws.col.Info");
    EXPECT_EQ(f.first("utp.identified").rfind(v.foundBy, 0), 0u) << f.first("utp.identified");
  }
  if (!v.foundBy) {
    EXPECT_EQ(decoded, 0);
    return;
  }
  // Without this a capture in which nothing was recognized would pass the loop above.
  EXPECT_GT(decoded, 0);
  // The trace still lists the demo's commands, but this variant's capture holds none to compare
  // them with.
  if (v.keep != Keep::touchReportsOnly) {
    const TracedChannel channel = traceChannel(trace_);
    expectChannelAsTraced(channel, decode_);
    EXPECT_EQ(expectTableWritesAsTraced(channel, decode_), 1);
  }
  expectTouchesAsTraced(trace_, decode_);
}

// The last argument turns each name into part of the test's name, so names may contain letters,
// digits and underscores but no spaces.
INSTANTIATE_TEST_SUITE_P(
    Demo, CaptureVariant,
    testing::Values(Variant{"usbmon_48_byte_header", kUsbLinux, Keep::everything, false,
                            "its vendor and product ID"},
                    Variant{"begun_after_the_enumeration", kUsbLinuxMmapped,
                            Keep::fromTheFirstCommand, false, "its commands"},
                    Variant{"touch_reports_only_named_by_the_preference", kUsbLinuxMmapped,
                            Keep::touchReportsOnly, true, "the preference utp.devices"},
                    Variant{"touch_reports_only_unnamed", kUsbLinuxMmapped, Keep::touchReportsOnly,
                            false, nullptr}),
    [](const testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wstest
