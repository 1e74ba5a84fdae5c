// Fault names as a scenario's plug line gives them.
#include <gtest/gtest.h>

#include <device/faults.h>

namespace {

using ce::device::Faults;
using ce::device::parseFault;

TEST(FaultsTest, EveryFaultParses) {
  Faults f;
  std::string error;
  // All names are parsed into the same object, so the checks below also show that a later fault
  // leaves earlier ones in place. Each number differs from its default, so a value that was not
  // stored would be noticed.
  for (const char* text :
       {"no-ack", "no-cr-ack", "flaky-ack=30", "report-len=5", "report-id=3", "max-packet=64",
        "bulk-endpoint", "no-endpoints", "alt-setting", "no-transfer", "rate=50"})
    EXPECT_TRUE(parseFault(text, f, error)) << text << ": " << error;
  EXPECT_TRUE(f.noAck && f.noCrAck && f.bulkEndpoint && f.noEndpoints && f.altSetting &&
              f.noTransfer);
  EXPECT_EQ(f.ackPercent, 30);
  EXPECT_EQ(f.reportLength, 5);
  EXPECT_EQ(f.reportId, 3);
  EXPECT_EQ(f.maxPacket, 64);
  EXPECT_EQ(f.rateHz, 50);
}

// The list an unknown fault is answered with: each form parses once its value is filled in.
TEST(FaultsTest, TheListedFormsAreTheFaultsThatParse) {
  const std::vector<std::string> forms = ce::device::faultForms();
  EXPECT_EQ(forms,
            (std::vector<std::string>{"no-ack", "no-cr-ack", "flaky-ack=P", "report-len=N",
                                      "report-id=N", "max-packet=N", "bulk-endpoint",
                                      "no-endpoints", "alt-setting", "no-transfer", "rate=HZ"}));
  for (const std::string& form : forms) {
    const size_t equals = form.find('=');
    const std::string text = equals == std::string::npos ? form : form.substr(0, equals) + "=1";
    Faults f;
    std::string error;
    EXPECT_TRUE(parseFault(text, f, error)) << text << ": " << error;
  }
}

TEST(FaultsTest, DefaultsAreTheSoundController) {
  // Other tests start from these defaults, so a changed value here alters their controllers too.
  const Faults f;
  EXPECT_FALSE(f.noAck || f.noCrAck || f.bulkEndpoint || f.noEndpoints || f.altSetting ||
               f.noTransfer);
  EXPECT_EQ(f.ackPercent, 100);
  EXPECT_EQ(f.reportLength, 6);
  EXPECT_EQ(f.reportId, 2);
  EXPECT_EQ(f.maxPacket, 8);
  EXPECT_EQ(f.rateHz, 100);
}

TEST(FaultsTest, BadFaultsNameTheProblem) {
  // A number fault without '=' and a flag with a value both count as unknown names. A known name
  // with an empty, zero, negative, out-of-range or partly numeric value is a bad number.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"no-acks", "unknown fault \"no-acks\""},
      {"rate", "unknown fault \"rate\""},
      {"colour=3", "unknown fault \"colour=3\""},
      {"no-ack=1", "unknown fault \"no-ack=1\""},
      {"rate=0", "bad number in \"rate=0\""},
      {"rate=fast", "bad number in \"rate=fast\""},
      {"flaky-ack=101", "bad number in \"flaky-ack=101\""},
      {"report-len=", "bad number in \"report-len=\""},
      {"report-id=2x", "bad number in \"report-id=2x\""},
      {"max-packet=-1", "bad number in \"max-packet=-1\""},
  };
  for (const Case& c : cases) {
    Faults f;
    std::string error;
    EXPECT_FALSE(parseFault(c.text, f, error)) << c.text;
    // rfind from position 0 can match only at the start, so the message may continue with further
    // detail.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
}

}  // namespace
