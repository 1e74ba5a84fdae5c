// The utility's exchanges as the driver sees them: bytes, lengths, capacities, attempts
// and waits of every code-13 and code-14 call.
#include <functional>

#include "ce/clock.h"
#include "ce/scheduler.h"
#include "command_client.h"
#include "utility_test_support.h"
#include "utp_control_codes.h"

namespace {

struct ExchangeCase {
  const char* name;
  std::function<BOOL()> run;
  const char* report;  // passed with code 13
  DWORD capacity;      // of the code-14 read
  uint32_t waitMs;     // device time between send and read
};

void PrintTo(const ExchangeCase& c, std::ostream* os) {
  *os << c.name;
}

WORD scratchValue = 0;

// The second byte of a report counts the bytes after it: SP has 0A for 01, two letters, two index
// digits, four value digits and 0D. Value 0xA3 goes out as 30 30 41 33, which is "00A3" padded to
// four digits and in upper case.
const ExchangeCase kExchanges[] = {
    {"CrEnter", [] { return SetCrMode(TRUE); }, "01 04 01 43 52 0D", 3, 50},
    {"CrLeave", [] { return SetCrMode(FALSE); }, "01 03 01 52 0D", 3, 50},
    {"Pd", [] { return SendPdCommand(); }, "01 04 01 50 44 0D", 10, 0},
    {"Pl", [] { return SendPlCommand(); }, "01 04 01 50 4C 0D", 10, 200},
    {"SetEnableRight", [] { return SetParameter(0x38, 1); }, "01 0A 01 53 50 33 38 30 30 30 31 0D",
     10, 50},
    {"SetIndex05ValueA3", [] { return SetParameter(0x05, 0xA3); },
     "01 0A 01 53 50 30 35 30 30 41 33 0D", 10, 50},
    {"SetValueFFFF", [] { return SetParameter(0x31, 0xFFFF); },
     "01 0A 01 53 50 33 31 46 46 46 46 0D", 10, 50},
    {"GetEnableRight", [] { return GetParameter(0x38, scratchValue); }, "01 06 01 47 50 33 38 0D",
     10, 50},
};

class ExchangeTest : public UtilityTest, public ::testing::WithParamInterface<ExchangeCase> {};

// A controller that never answers: four complete exchanges, each send then one read.
TEST_P(ExchangeTest, FourAttemptsOfSendWaitReadWhenNeverAnswered) {
  const ExchangeCase& c = GetParam();
  FakeUtpController& fake = PlugFakeController();
  fake.silent = {"CR", "R", "PD", "PL", "SP", "GP"};
  EXPECT_FALSE(c.run());

  std::vector<BYTE> report = Bytes(c.report);
  ASSERT_EQ(fake.calls.size(), 8u);
  for (size_t i = 0; i < 8; i += 2) {
    const FakeUtpCall& send = fake.calls[i];
    const FakeUtpCall& read = fake.calls[i + 1];
    EXPECT_EQ(send.code, static_cast<DWORD>(UTP_CODE_SEND_COMMAND));
    EXPECT_EQ(send.input, report);
    EXPECT_EQ(send.outputLength, 1u);
    EXPECT_EQ(read.code, static_cast<DWORD>(UTP_CODE_READ_REPLY));
    EXPECT_TRUE(read.input.empty());
    EXPECT_EQ(read.outputLength, c.capacity);
    // The sleep, and on the virtual clock the calls' own charges, under a millisecond; on the
    // real clock the host may add to it.
    const int64_t gapUs = read.deviceUs - send.deviceUs;
    EXPECT_GE(gapUs, c.waitMs * 1000);
    if (ce::sched::clockKind() == ce::sched::ClockKind::virtualTime) {
      EXPECT_LT(gapUs, (c.waitMs + 1) * 1000);
    }
  }
}

// An answer on the first read ends the exchange after one send.
TEST_P(ExchangeTest, OneAttemptWhenAnswered) {
  const ExchangeCase& c = GetParam();
  FakeUtpController& fake = PlugFakeController();
  EXPECT_TRUE(c.run());
  ASSERT_EQ(fake.calls.size(), 2u);
  EXPECT_EQ(fake.calls[0].input, Bytes(c.report));
}

// Without the device no control call is made, yet every attempt still waits.
TEST_P(ExchangeTest, NothingIssuedWhileTheDeviceIsInvalid) {
  const ExchangeCase& c = GetParam();
  FakeUtpController& fake = PlugFakeController();
  // The fake stays plugged in while only the client's handle goes away, so its empty call log
  // proves that nothing was issued.
  CloseHandle(DeviceHandle);
  DeviceHandle = INVALID_HANDLE_VALUE;
  uint32_t start = ce::clock::nowMs();
  EXPECT_FALSE(c.run());
  // For PL this is at least 4 * 200 = 800 ms. The unsigned difference stays right even if the
  // clock wraps between the two readings.
  EXPECT_GE(ce::clock::nowMs() - start, 4 * c.waitMs);
  EXPECT_TRUE(fake.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Utility, ExchangeTest, ::testing::ValuesIn(kExchanges),
                         [](const auto& info) { return std::string(info.param.name); });

using CommandClientTest = UtilityTest;

// "UTP1:" is opened as the design has it: no access rights asked for, no sharing.
TEST_F(CommandClientTest, DeviceIsOpenedWithoutAccessOrSharing) {
  FakeUtpController& fake = PlugFakeController();
  CloseDevice();
  ASSERT_TRUE(OpenDevice());
  ASSERT_EQ(fake.opens.size(), 1u);
  EXPECT_EQ(fake.opens[0].access, 0u);
  EXPECT_EQ(fake.opens[0].share, 0u);
}

TEST_F(CommandClientTest, PdIsNotFollowedByAWait) {
  FakeUtpController& fake = PlugFakeController();
  fake.silent = {"PD"};
  // A 50 ms sleep would show as 50 ms of device time, a call without one as next to none.
  EXPECT_FALSE(SendPdCommand());
  ASSERT_EQ(fake.calls.size(), 8u);
  for (size_t i = 0; i < 8; i += 2)
    EXPECT_LT(fake.calls[i + 1].deviceUs - fake.calls[i].deviceUs, 5000);
}

TEST_F(CommandClientTest, PdAcknowledgedAtOnceSendsOnce) {
  FakeUtpController& fake = PlugFakeController();
  uint32_t start = ce::clock::nowMs();
  EXPECT_TRUE(SendPdCommand());
  EXPECT_LT(ce::clock::nowMs() - start, 5u);
  EXPECT_EQ(fake.commands(), std::vector<std::string>{"PD"});
}

TEST_F(CommandClientTest, SendCommandPayloadRefusesThirteenBytes) {
  FakeUtpController& fake = PlugFakeController();
  BYTE payload[13] = {};
  EXPECT_EQ(SendCommandPayload(payload, 13), FALSE);
  EXPECT_TRUE(fake.calls.empty());
  // Twelve payload bytes are the most accepted. Two bytes go in front of them, which makes the
  // report 14 bytes long.
  EXPECT_TRUE(SendCommandPayload(payload, 12));
  ASSERT_EQ(fake.calls.size(), 1u);
  EXPECT_EQ(fake.calls[0].input.size(), 14u);
}

// No controller is plugged in by this test. Zero also stands for "no reply", so a caller cannot
// tell the two apart by the result.
TEST_F(CommandClientTest, ReadReplyPayloadWithoutTheDeviceReturnsZero) {
  BYTE buffer[10] = {};
  EXPECT_EQ(ReadReplyPayload(buffer, 10), 0u);
}

TEST_F(CommandClientTest, AcknowledgementCutToTwoBytesFails) {
  FakeUtpController& fake = PlugFakeController();
  // Scripted replies go out before the fake's own answer. With CR silent as well, no real
  // acknowledgement can follow them and end the exchange.
  fake.silent = {"CR"};
  for (int i = 0; i < 4; ++i) fake.scripted.push_back(Bytes("01 30"));
  EXPECT_FALSE(SetCrMode(TRUE));
  EXPECT_EQ(fake.commands().size(), 4u);
}

TEST_F(CommandClientTest, AcknowledgementOnTheThirdAttemptPasses) {
  FakeUtpController& fake = PlugFakeController();
  fake.silent = {"CR"};
  // The first reply has 31 where an acknowledgement has 30, and the second is no reply at all. The
  // third is five bytes long but the read has room for three, so the client gets 01 30 0D and
  // accepts it.
  fake.scripted = {Bytes("01 31 0D"), {}, Bytes("01 30 0D 55 55")};
  EXPECT_TRUE(SetCrMode(TRUE));
  EXPECT_EQ(fake.commands(), (std::vector<std::string>{"CR", "CR", "CR"}));
}

struct ValueCase {
  const char* name;
  const char* reply;
  bool read;
  WORD value;
};

void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << c.name;
}

// A value reply needs six bytes, 01 in front and 0D at the end. The byte after 01 is the first
// digit of the value and not a status as in an acknowledgement, so 37 there gives 0x7000. In
// "0x12" the x is skipped and the digits 0, 1, 2 make 0x12.
const ValueCase kValues[] = {
    {"One", "01 30 30 30 31 0D", true, 1},
    {"LowerCaseDigits", "01 30 30 61 33 0D", true, 0xA3},
    {"OtherCharacterSkipped", "01 30 78 31 32 0D", true, 0x12},
    {"AllF", "01 46 46 46 46 0D", true, 65535},
    {"FirstDigitNotCompared", "01 37 30 30 30 0D", true, 0x7000},
    {"OnlyFiveBytes", "01 30 30 30 31", false, 0},
    {"NoCarriageReturn", "01 30 30 30 31 0E", false, 0},
    {"NoStartByte", "02 30 30 30 31 0D", false, 0},
};

class GetParameterValueTest : public UtilityTest,
                              public ::testing::WithParamInterface<ValueCase> {};

TEST_P(GetParameterValueTest, ValueRule) {
  const ValueCase& c = GetParam();
  FakeUtpController& fake = PlugFakeController();
  fake.silent = {"GP"};
  for (int i = 0; i < 4; ++i) fake.scripted.push_back(Bytes(c.reply));
  // A marker that no case expects as a value: after a failed read it must still be there, because
  // GetParameter leaves its output alone on failure.
  WORD value = 0x5555;
  EXPECT_EQ(GetParameter(0x38, value) != FALSE, c.read);
  EXPECT_EQ(value, c.read ? c.value : 0x5555);
  // A good reply ends the exchange after one GP. A malformed one counts as no answer, so all four
  // scripted replies are used up.
  EXPECT_EQ(fake.commands().size(), c.read ? 1u : 4u);
}

INSTANTIATE_TEST_SUITE_P(Utility, GetParameterValueTest, ::testing::ValuesIn(kValues),
                         [](const auto& info) { return std::string(info.param.name); });

struct HexCase {
  const char* text;
  LONG value;
};

TEST(UtilityParseHexDigits, Table) {
  // Characters that are not digits are skipped without shifting the value, so "g1h2" is 0x12 and
  // not 0x0102. The last two rows use the direct neighbours of the digit ranges: @ and G around A
  // to F, ` and g around a to f, / and : around 0 to 9.
  const HexCase cases[] = {{"0001", 1},     {"00a3", 0xA3},  {"00A3", 0xA3}, {"0x12", 0x12},
                           {"FFFF", 65535}, {"ffff", 65535}, {"----", 0},    {"9aF0", 0x9AF0},
                           {"g1h2", 0x12},  {"", 0},         {"@G`g", 0},    {"/0:9", 0x09}};
  for (const HexCase& c : cases) {
    std::string s = c.text;
    EXPECT_EQ(ParseHexDigits(reinterpret_cast<const BYTE*>(s.data()), static_cast<int>(s.size())),
              c.value)
        << c.text;
  }
}

TEST(UtilityParseHexDigits, CountLimitsTheCharactersRead) {
  // The array has no terminating zero, so the count alone ends the reading: two characters give
  // 0x12 and none give 0.
  const BYTE text[] = {'1', '2', '3', '4', '5'};
  EXPECT_EQ(ParseHexDigits(text, 2), 0x12);
  EXPECT_EQ(ParseHexDigits(text, 0), 0);
}

}  // namespace
