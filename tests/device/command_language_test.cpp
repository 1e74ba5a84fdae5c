// The command language on the default pipe, frame by frame.
#include "controller_fixture.h"

namespace devicetest {
namespace {

// Twelve zero bytes: report ID 0 instead of 1 marks the absence of a reply.
const Bytes kNoReply(12, 0);
// Report ID 1, payload length 3, then SOH, '0' and CR, padded with zeros to the fixed 12 bytes.
const Bytes kAck = {0x01, 0x03, 0x01, 0x30, 0x0D, 0, 0, 0, 0, 0, 0, 0};

// Expects exactly four digits. value("0001") gives length 6 and the payload 01 30 30 30 31 0D,
// followed by four zero bytes.
Bytes value(const char digits[5]) {
  return {0x01,
          0x06,
          0x01,
          uint8_t(digits[0]),
          uint8_t(digits[1]),
          uint8_t(digits[2]),
          uint8_t(digits[3]),
          0x0D,
          0,
          0,
          0,
          0};
}

class CommandLanguageTest : public ::testing::Test {
 protected:
  std::shared_ptr<ce::device::TouchController> make(ce::device::ControllerConfig config) {
    std::string error;
    auto made = ce::device::TouchController::create(config, error);
    // A function that returns a value cannot use ASSERT_NE, so a failed creation is recorded and
    // the null pointer returned.
    EXPECT_NE(made, nullptr) << error;
    return made;
  }
  // The fixture is constructed anew for each test, so parameters, raw mode and pending replies do
  // not carry over.
  std::shared_ptr<ce::device::TouchController> controller = make(idealConfig());
};

TEST_F(CommandLanguageTest, SetThenGetParameterFrames) {
  // The frame is spelled out byte by byte so that this test does not lean on commandReport. The
  // length 0x0A counts SOH, the eight characters of "SP380001" and CR.
  sendCommand(*controller,
              {0x01, 0x0A, 0x01, 0x53, 0x50, 0x33, 0x38, 0x30, 0x30, 0x30, 0x31, 0x0D});
  EXPECT_EQ(readReply(*controller), kAck);
  EXPECT_EQ(controller->parameter(0x38), 1);
  sendCommand(*controller, {0x01, 0x06, 0x01, 0x47, 0x50, 0x33, 0x38, 0x0D});
  EXPECT_EQ(readReply(*controller), value("0001"));
}

TEST_F(CommandLanguageTest, EveryCommandIsAcknowledgedAndActs) {
  struct Case {
    const char* text;
    Bytes reply;
  } cases[] = {{"PD", kAck},
               {"CR", kAck},
               {"R", kAck},
               {"PL", kAck},
               {"SP05A3B2", kAck},
               {"sp05A3B2", kNoReply},
               {"SP3affff", kAck},
               {"GP3A", value("FFFF")},
               {"GP05", value("A3B2")},
               {"GP00", value("0000")}};
  // The order matters because all cases share one controller: GP05 and GP3A read back what earlier
  // SP commands stored. Command letters must be upper case, while lower-case hex digits are
  // accepted and come back in upper case. GP00 reads a parameter that was not set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    sendCommand(*controller, commandReport(c.text));
    EXPECT_EQ(readReply(*controller), c.reply);
  }
}

TEST_F(CommandLanguageTest, CrEntersAndRLeavesRawMode) {
  sendCommand(*controller, commandReport("CR"));
  EXPECT_TRUE(controller->rawMode());
  sendCommand(*controller, commandReport("R"));
  EXPECT_FALSE(controller->rawMode());
}

TEST_F(CommandLanguageTest, MalformedOrUnknownCommandsGetNoReply) {
  const Bytes cases[] = {
      {0x02, 0x04, 0x01, 0x50, 0x44, 0x0D},  // not report ID 1
      {0x01, 0x09, 0x01, 0x50, 0x44, 0x0D},  // length beyond the data
      {0x01, 0x04, 0x02, 0x50, 0x44, 0x0D},  // no SOH
      {0x01, 0x04, 0x01, 0x50, 0x44, 0x0A},  // no CR
      {0x01, 0x04, 0x01, 0x58, 0x59, 0x0D},  // unknown "XY"
      {0x01, 0x0A, 0x01, 0x53, 0x50, 0x33, 0x38, 0x30, 0x30, 0x30, 0x47, 0x0D},  // bad digit
      {0x01, 0x07, 0x01, 0x47, 0x50, 0x33, 0x38, 0x31, 0x0D},  // GP with three digits
      {0x01, 0x02, 0x01, 0x0D},                                // empty command
      {0x01},
      {},
  };
  for (const Bytes& report : cases) {
    // Leaves an acknowledgement pending, so an empty reply below proves that the malformed report
    // discarded it, not merely that nothing was queued.
    sendCommand(*controller, commandReport("PD"));
    sendCommand(*controller, report);  // replaces the pending acknowledgement
    EXPECT_EQ(readReply(*controller), kNoReply);
  }
  // The frame with the bad digit addressed this parameter, so a zero shows that nothing was partly
  // stored.
  EXPECT_EQ(controller->parameter(0x38), 0);
}

TEST_F(CommandLanguageTest, AReplyIsConsumedByTheReadThatFetchesIt) {
  EXPECT_EQ(readReply(*controller), kNoReply);
  // This reply is left unread on purpose; the next command must overwrite it rather than queue
  // behind it.
  sendCommand(*controller, commandReport("GP38"));
  sendCommand(*controller, commandReport("SP380002"));
  EXPECT_EQ(readReply(*controller), kAck);  // the reply of the last command only
  EXPECT_EQ(readReply(*controller), kNoReply);
}

TEST_F(CommandLanguageTest, ReplyTagsCarryTheCommandSum) {
  auto config = idealConfig();
  config.replyTags = true;
  auto tagged = make(config);
  const Bytes report = commandReport("GP38");
  // The sum covers the whole report including ID and length. For "GP38" it is 279, or 0x117, so
  // the tag in the last reply byte is 0x17.
  unsigned sum = 0;
  for (uint8_t b : report) sum += b;
  sendCommand(*tagged, report);
  const Bytes reply = readReply(*tagged);
  EXPECT_EQ(reply[11], uint8_t(sum));
  // With the tag cleared, the rest must match an ordinary value reply.
  Bytes untagged = reply;
  untagged[11] = 0;
  EXPECT_EQ(untagged, value("0000"));
}

// {fault, answers "SP", answers "CR"}
TEST_F(CommandLanguageTest, AckFaults) {
  // "no-cr-ack" silences only CR, whereas the percentages 0 and 100 make the flaky fault
  // predictable enough to test exactly.
  struct Case {
    const char* fault;
    bool sp, cr;
  } cases[] = {{"no-ack", false, false},
               {"no-cr-ack", true, false},
               {"flaky-ack=0", false, false},
               {"flaky-ack=100", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    auto config = idealConfig();
    std::string error;
    ASSERT_TRUE(ce::device::parseFault(c.fault, config.faults, error)) << error;
    // The fault is part of the configuration, so each case needs its own controller.
    auto faulty = make(config);
    sendCommand(*faulty, commandReport("SP380001"));
    EXPECT_EQ(readReply(*faulty), c.sp ? kAck : kNoReply);
    EXPECT_EQ(faulty->parameter(0x38), 1);  // the command acts even when unanswered
    sendCommand(*faulty, commandReport("CR"));
    EXPECT_EQ(readReply(*faulty), c.cr ? kAck : kNoReply);
    // Raw mode is entered even where the acknowledgement is withheld, so a missing reply does not
    // mean that the command was ignored.
    EXPECT_TRUE(faulty->rawMode());
  }
}

TEST_F(CommandLanguageTest, FlakyAckAnswersSomeCommands) {
  auto config = idealConfig();
  config.faults.ackPercent = 50;
  auto flaky = make(config);
  int answered = 0;
  for (int i = 0; i < 200; ++i) {
    sendCommand(*flaky, commandReport("PD"));
    // The comparison adds 1 for each acknowledged command. At 50 percent about 100 of 200 are
    // expected, and the limits leave wide room for variation.
    answered += readReply(*flaky) == kAck;
  }
  EXPECT_GT(answered, 50);
  EXPECT_LT(answered, 150);
}

TEST_F(CommandLanguageTest, UnknownRequestsStall) {
  Bytes data;
  // In turn: a vendor request, HID GET_IDLE and a request for string descriptor 0. Each must stall
  // rather than return empty data.
  EXPECT_EQ(controller->control({0x40, 0x01, 0, 0, 0}, data), ce::usb::Status::stall);
  EXPECT_EQ(controller->control({0xA1, 0x02, 0, 0, 1}, data), ce::usb::Status::stall);
  EXPECT_EQ(controller->control({0x80, 0x06, 0x0300, 0, 4}, data), ce::usb::Status::stall);
}

}  // namespace
}  // namespace devicetest
