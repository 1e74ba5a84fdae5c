// The command channel byte for byte: setup packets, frames, reply rules, attempts.

#include "device_thread.h"
#include "driver_fixture.h"
#include "utp_commands.h"
#include "utp_control_codes.h"

namespace driver_test {
namespace {

// Records each control transfer the driver makes and compares setup packet, flags and data with
// fixed bytes. A command travels as a send followed by a read of the reply; the attach does this
// for four settings, and the two control codes do one half each. The frame builders and reply
// checks are also tested alone, without a driver. Swapping the fake's controller function changes
// the answers, which shows how often a setting is tried and what a caller gets back.
std::string SetupText(const ControlRecord& record) {
  return HexText(Bytes(record.setup.begin(), record.setup.end()));
}

using CommandChannelTest = DriverTest;

TEST_F(CommandChannelTest, SettingsPushSendsFourSetParameterFramesWithTheirReads) {
  ASSERT_TRUE(attach());
  const std::vector<ControlRecord> controls = usb.controls();
  ASSERT_EQ(controls.size(), 8u);
  const char* frames[] = {
      "01 0A 01 53 50 33 33 30 30 30 30 0D", "01 0A 01 53 50 34 33 30 30 30 30 0D",
      "01 0A 01 53 50 34 35 30 30 30 32 0D", "01 0A 01 53 50 33 38 30 30 30 31 0D"};
  for (int i = 0; i < 4; ++i) {
    const ControlRecord& send = controls[2 * i];
    const ControlRecord& read = controls[2 * i + 1];
    EXPECT_EQ(SetupText(send), "21 09 00 00 00 00 0C 00");
    EXPECT_EQ(send.flags, 0x200u);
    EXPECT_EQ(HexText(send.data), frames[i]);
    EXPECT_EQ(SetupText(read), "A1 01 00 00 00 00 0C 00");
    EXPECT_EQ(read.flags, 0x2280u);
    // The reply is read 50 ms after the command went out: on the virtual clock within the
    // calls' own charges, under a millisecond; on the real clock the host may add to it.
    const int64_t gapUs = read.issuedAtUs - send.issuedAtUs;
    EXPECT_GE(gapUs, 50'000) << i;
    if (ce::sched::clockKind() == ce::sched::ClockKind::virtualTime) {
      EXPECT_LT(gapUs, 51'000) << i;
    }
  }
}

// A stack that ends control transfers later than the pause before the reply read: each
// transfer is waited for, so none is closed before its end and every "SP" is
// acknowledged at its first attempt.
TEST_F(CommandChannelTest, ExchangesWaitForTransfersThatEndLater) {
  usb.controlEndsAfterMs = 100;
  ASSERT_TRUE(attach());
  EXPECT_EQ(usb.commandsSent().size(), 4u);
  EXPECT_EQ(usb.replyRequests(), 4u);
  EXPECT_EQ(usb.controlsClosedBeforeTheirEnd(), 0);
}

TEST_F(CommandChannelTest, GetParameterFramePassesThroughUnchanged) {
  ASSERT_TRUE(attach());
  const IoResult r = ioctl(UTP_CODE_SEND_COMMAND, Hex("01 06 01 47 50 33 38 0D"), 1);
  EXPECT_TRUE(r.ok);
  const ControlRecord last = usb.controls().back();
  // The length follows the frame, 8 bytes here instead of 12.
  EXPECT_EQ(SetupText(last), "21 09 00 00 00 00 08 00");
  EXPECT_EQ(HexText(last.data), "01 06 01 47 50 33 38 0D");
  ioctl(UTP_CODE_READ_REPLY, {}, 10);
  // The read asks for 12 bytes although the caller wants 10, because the report ID and the length
  // come before the payload.
  EXPECT_EQ(SetupText(usb.controls().back()), "A1 01 00 00 00 00 0C 00");
}

TEST(SharedEncoding, ArgumentsAreUpperCaseHexDigits) {
  struct Case {
    BYTE index;
    WORD value;
    const char* frame;
  } cases[] = {
      {0x38, 1, "01 0A 01 53 50 33 38 30 30 30 31 0D"},
      {0x05, 0xA3, "01 0A 01 53 50 30 35 30 30 41 33 0D"},
      {0x05, 0, "01 0A 01 53 50 30 35 30 30 30 30 0D"},
      {0xFF, 65535, "01 0A 01 53 50 46 46 46 46 46 46 0D"},
  };
  for (const Case& c : cases) {
    CommandReport report;
    // The length returned is that of the whole frame; the numbers are padded with zeros, so it is
    // 12 for any index and value.
    ASSERT_EQ(BuildSetParameterReport(report, c.index, c.value), 12u);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&report);
    EXPECT_EQ(HexText(Bytes(bytes, bytes + 12)), c.frame);
  }
  CommandReport report;
  ASSERT_EQ(BuildGetParameterReport(report, 0x38), 8u);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&report);
  EXPECT_EQ(HexText(Bytes(bytes, bytes + 8)), "01 06 01 47 50 33 38 0D");
  // Builds into the same report, so the pointer taken above still shows the new bytes. With no
  // arguments the payload is 01, the letter and 0D, which gives the count of 3.
  ASSERT_EQ(BuildCommandReport(report, UTP_COMMAND_R, nullptr, 0), 5u);
  EXPECT_EQ(HexText(Bytes(bytes, bytes + 5)), "01 03 01 52 0D");
}

TEST(SharedEncoding, ReplyTests) {
  // Payloads are given without report ID and length. An acknowledgement has to begin with 01 30 0D
  // and may go on after it; a value reply needs 01, four characters and 0D. The characters "0x12"
  // are accepted too and give 0x12.
  struct Case {
    const char* payload;
    bool ack;
    bool value;
    WORD parsed;
  } cases[] = {
      {"01 30 0D", true, false, 0},
      {"01 30", false, false, 0},
      {"01 31 0D", false, false, 0},
      {"01 30 0D 41", true, false, 0},
      {"", false, false, 0},
      {"01 30 30 30 31 0D", false, true, 1},
      {"01 30 30 61 33 0D", false, true, 0xA3},
      {"01 30 78 31 32 0D", false, true, 0x12},
      {"01 46 46 46 46 0D", false, true, 65535},
      {"01 30 30 30 31", false, false, 0},
      {"01 30 30 30 31 0C", false, false, 0},
  };
  for (const Case& c : cases) {
    const Bytes p = Hex(c.payload);
    EXPECT_EQ(IsAcknowledgement(p.data(), static_cast<DWORD>(p.size())), c.ack) << c.payload;
    // A value no case expects, so a parser that reports success without storing a result is
    // caught.
    WORD parsed = 0xBEEF;
    EXPECT_EQ(IsValueReply(p.data(), static_cast<DWORD>(p.size()), &parsed), c.value) << c.payload;
    if (c.value) {
      EXPECT_EQ(parsed, c.parsed) << c.payload;
    }
  }
}

TEST_F(CommandChannelTest, ReplyIsCutToCapacityAndTenBytes) {
  // The reply must start with 01, and its second byte says how many payload bytes follow.
  // Delivered is the smallest of that count, the caller's capacity and ten: a count of 0x20, or
  // 32, with room for 64 still gives ten bytes.
  struct Case {
    const char* reply;
    DWORD capacity;
    const char* delivered;
  } cases[] = {
      {"01 03 01 30 0D", 3, "01 30 0D"},
      {"01 03 01 30 0D", 2, "01 30"},
      {"02 03 01 30 0D", 10, ""},
      {"00 03 01 30 0D", 10, ""},
      {"01 00 01 30 0D", 10, ""},
      {"01 20 01 02 03 04 05 06 07 08 09 0A", 64, "01 02 03 04 05 06 07 08 09 0A"},
      {"01 06 01 30 30 30 31 0D", 10, "01 30 30 30 31 0D"},
      {"01 06 01 30 30 30 31 0D", 1, "01"},
  };
  ASSERT_TRUE(attach());
  for (const Case& c : cases) {
    usb.controller = [&](const Bytes&) { return Hex(c.reply); };
    const IoResult r = ioctl(UTP_CODE_READ_REPLY, {}, c.capacity);
    const Bytes delivered = Hex(c.delivered);
    // A reply that is rejected is not an error for the caller: the call succeeds with zero bytes.
    EXPECT_TRUE(r.ok) << c.reply;
    ASSERT_EQ(r.bytes, delivered.size()) << c.reply;
    EXPECT_EQ(Bytes(r.out.begin(), r.out.begin() + r.bytes), delivered) << c.reply;
    // The buffer was filled with 0xEE, so this shows that nothing is written past the reported
    // count.
    for (size_t i = r.bytes; i < r.out.size(); ++i) EXPECT_EQ(r.out[i], 0xEE) << c.reply;
  }
}

struct AttemptCase {
  const char* name;
  Controller controller;
  // Attempts for each of the four settings, from 1 when the first is acknowledged to 4 when none
  // is.
  size_t sendsPerParameter;
};

class SetParameterAttemptsTest : public DriverTest,
                                 public ::testing::WithParamInterface<AttemptCase> {};

TEST_P(SetParameterAttemptsTest, EachSettingCostsItsAttempts) {
  usb.controller = GetParam().controller;
  ASSERT_TRUE(attach());
  const size_t n = GetParam().sendsPerParameter;
  const std::vector<Bytes> sent = usb.commandsSent();
  ASSERT_EQ(sent.size(), 4 * n);
  EXPECT_EQ(usb.replyRequests(), 4 * n);
  const char* indexDigits[] = {"33 33", "34 33", "34 35", "33 38"};
  for (size_t i = 0; i < sent.size(); ++i)
    EXPECT_EQ(HexText(sent[i]).substr(15, 5), indexDigits[i / n]) << i;
  // Every send is followed by its own read.
  const std::vector<ControlRecord> controls = usb.controls();
  for (size_t i = 0; i < controls.size(); ++i) EXPECT_EQ(controls[i].setup[0], i % 2 ? 0xA1 : 0x21);
}

Controller AcknowledgeOnThirdAttempt() {
  // Shared through a pointer because the function object is copied into the test parameter and the
  // fake, and the copies must count together. Reads 3, 6, 9 and 12 are acknowledged, so each
  // setting takes three attempts.
  auto reads = std::make_shared<int>(0);
  return [reads](const Bytes&) {
    return ++*reads % 3 == 0 ? Hex("01 03 01 30 0D") : Hex("01 03 01 31 0D");
  };
}

// The refusals differ in kind: no answer, a wrong digit and a reply without its closing 0D. All
// use up the same four attempts.
INSTANTIATE_TEST_SUITE_P(
    Controllers, SetParameterAttemptsTest,
    ::testing::Values(
        AttemptCase{"Acknowledges", AcknowledgeEverything, 1},
        AttemptCase{"NeverAnswers", NeverAnswer, 4},
        AttemptCase{"AnswersOne", [](const Bytes&) { return Hex("01 03 01 31 0D"); }, 4},
        AttemptCase{"AnswersShort", [](const Bytes&) { return Hex("01 02 01 30"); }, 4},
        AttemptCase{"ThirdTime", AcknowledgeOnThirdAttempt(), 3}),
    [](const ::testing::TestParamInfo<AttemptCase>& info) { return info.param.name; });

TEST_F(CommandChannelTest, VendorTransferFailIsReportedWithoutWaiting) {
  usb.vendorFails = true;
  // Runs beside the test so that an attach which waits for a failed transfer ends in a failed
  // check, not in a hanging test run.
  DeviceAsync<BOOL> attached([&] { return attach(); });
  ASSERT_TRUE(attached.ready(10000));
  // The attach succeeds although none of the settings reached the device.
  EXPECT_TRUE(attached.get());
  // Four settings, four attempts each: every send fails at once, every read silently.
  size_t failLines = 0;
  for (const std::string& line : TraceLines("debug")) failLines += line == "Vendor Transfer Fail";
  EXPECT_EQ(failLines, 16u);

  DeviceAsync<IoResult> sent(
      [&] { return ioctl(UTP_CODE_SEND_COMMAND, Hex("01 03 01 52 0D"), 1); });
  ASSERT_TRUE(sent.ready(10000));
  const IoResult r = sent.get();
  // The caller sees success and the byte 1 even here; the failed transfer shows only in the trace.
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bytes, 1u);
  EXPECT_EQ(r.out, Bytes{1});
  EXPECT_EQ(TraceLines("debug").back(), "Vendor Transfer Fail");
}

}  // namespace
}  // namespace driver_test
