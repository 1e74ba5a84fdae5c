// The report pump: decode of every status and report ID, lengths, packet sizes, and
// when the report thread ends.
#include <atomic>
#include <cstdio>

#include "device_thread.h"
#include "driver_fixture.h"

namespace driver_test {
namespace {

// Feeds the driver's report thread raw reports through a simulated USB device and checks which
// pointer events it injects and when it stops. start() attaches and waits for the first report
// transfer; offer() ends the pending transfer and waits for a new one or for the thread's end, so
// start() has to come first. Injected events are read from the trace as text, and expected ones
// are built in the same form, flags in hexadecimal and coordinates in decimal.
std::string PointerText(DWORD flags, DWORD x, DWORD y) {
  char text[64];
  std::snprintf(text, sizeof(text), "mouse_event 0x%X %u %u", flags, x, y);
  return text;
}

class ReportPumpTest : public DriverTest {
 protected:
  void start() {
    // Counted before the attach, because the new thread may issue its first transfer before
    // attach() returns. A failed ASSERT in here leaves only start(), not the calling test.
    const size_t issued = usb.interruptsIssued();
    ASSERT_TRUE(attach());
    ASSERT_TRUE(usb.waitInterruptsIssued(issued + 1));
    ASSERT_EQ(liveDelta("threads"), 1);
  }
  // Ends the pending transfer with `report`; true when the thread went on with a new one.
  bool offer(const Bytes& report) {
    const size_t issued = usb.interruptsIssued();
    usb.completeInterrupt(report);
    // A false result means the thread ended or neither happened in time, so proving the end takes
    // a check of the live thread count as well.
    if (!Eventually([&] { return usb.interruptsIssued() > issued || liveDelta("threads") == 0; }))
      return false;
    return usb.interruptsIssued() > issued;
  }
};

// Report bytes are the ID, the status, then x and y with the low byte first. In 02 01 00 01 00 02,
// x is 0x0100 = 256 and y is 0x0200 = 512, and times 16 they give the 4096 and 8192 the test
// expects.
struct DecodeCase {
  const char* name;
  const char* report;
  DWORD flags;  // 0: nothing injected, the thread ends
};

class ReportDecodeTest : public ReportPumpTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(ReportDecodeTest, ReportBecomesTwoPointerEventsOrEndsTheThread) {
  start();
  const bool goesOn = offer(Hex(GetParam().report));
  const std::vector<std::string> pointer = TraceLines("pointer");
  if (GetParam().flags == 0) {
    EXPECT_FALSE(goesOn);
    EXPECT_TRUE(pointer.empty());
    EXPECT_TRUE(Eventually([&] { return liveDelta("threads") == 0; }));
    return;
  }
  EXPECT_TRUE(goesOn);
  ASSERT_EQ(pointer.size(), 2u);
  EXPECT_EQ(pointer[0], PointerText(GetParam().flags, 4096, 8192));
  EXPECT_EQ(pointer[1], PointerText(GetParam().flags | 1, 4096, 8192));
}

// Statuses 1, 2, 3 and 5 press the button; 0, 4 and 6 release it. IDs 2 and 3 are decoded, while 1
// and 4 end the thread, as do reports shorter or longer than six bytes.
INSTANTIATE_TEST_SUITE_P(Reports, ReportDecodeTest,
                         ::testing::Values(DecodeCase{"Status1", "02 01 00 01 00 02", 0x8002},
                                           DecodeCase{"Status2", "02 02 00 01 00 02", 0x8002},
                                           DecodeCase{"Status3", "02 03 00 01 00 02", 0x8002},
                                           DecodeCase{"Status5", "02 05 00 01 00 02", 0x8002},
                                           DecodeCase{"Status0", "02 00 00 01 00 02", 0x8004},
                                           DecodeCase{"Status4", "02 04 00 01 00 02", 0x8004},
                                           DecodeCase{"Status6", "02 06 00 01 00 02", 0x8004},
                                           DecodeCase{"Id3Contact", "03 01 00 01 00 02", 0x8002},
                                           DecodeCase{"Id3NoContact", "03 00 00 01 00 02", 0x8004},
                                           DecodeCase{"Id1", "01 01 00 01 00 02", 0},
                                           DecodeCase{"Id4", "04 01 00 01 00 02", 0},
                                           DecodeCase{"FiveBytes", "02 01 00 01 00", 0},
                                           DecodeCase{"EightBytes", "02 01 00 01 00 02 00 00", 0}),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) {
                           return info.param.name;
                         });

TEST_F(ReportPumpTest, CoordinatesAreScaledBySixteenWithoutClamping) {
  start();
  ASSERT_TRUE(offer(Hex("02 01 FF 0F 00 00")));
  ASSERT_TRUE(offer(Hex("02 01 FF FF 34 12")));
  const std::vector<std::string> pointer = TraceLines("pointer");
  ASSERT_EQ(pointer.size(), 4u);
  // 0x0FFF * 16 is 65520, the last multiple of 16 that fits in 16 bits; 0xFFFF * 16 goes past that
  // to 0xFFFF0 and must come through whole. Index 2 is the second report's first event.
  EXPECT_EQ(pointer[0], PointerText(0x8002, 65520, 0));
  EXPECT_EQ(pointer[2], PointerText(0x8002, 0xFFFF0, 0x12340));
}

// The thread waits for its report without a time limit: a panel left alone for a minute
// still answers the next touch.
TEST_F(ReportPumpTest, TouchAfterAMinuteOfQuietStillGetsThrough) {
  start();
  Sleep(60000);
  EXPECT_TRUE(offer(Hex("02 01 00 01 00 02")));
  EXPECT_EQ(TraceLines("pointer").size(), 2u);
}

// Woken while its transfer has not ended, the thread ends: it asks for no status and
// reads nothing.
TEST_F(ReportPumpTest, WakeUpBeforeTheTransferEndedEndsTheThread) {
  std::atomic<int> statusQueries{0};
  usb.duringStatus = [&] { ++statusQueries; };
  start();
  ASSERT_TRUE(usb.wakeWithoutEnding());
  EXPECT_TRUE(Eventually([&] { return liveDelta("threads") == 0; }));
  EXPECT_EQ(statusQueries, 0);
  EXPECT_EQ(usb.interruptsIssued(), 1u);
  EXPECT_TRUE(TraceLines("pointer").empty());
}

TEST_F(ReportPumpTest, HeldTouchSendsButtonDownForEveryReport) {
  start();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(offer(Hex("02 01 00 01 00 02")));
  ASSERT_TRUE(offer(Hex("02 00 00 01 00 02")));
  const std::vector<std::string> pointer = TraceLines("pointer");
  ASSERT_EQ(pointer.size(), 8u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pointer[2 * i], PointerText(0x8002, 4096, 8192));
  EXPECT_EQ(pointer[6], PointerText(0x8004, 4096, 8192));
  EXPECT_EQ(pointer[7], PointerText(0x8005, 4096, 8192));
  // Each new report transfer replaced the last one: open are the pending report
  // transfer, the last command exchange's and the attach-time feature request's.
  EXPECT_EQ(usb.openTransfers(), 3);
}

TEST_F(ReportPumpTest, TransfersAreInWithAtMostEightBytes) {
  struct Case {
    USHORT maxPacket;
    DWORD length;
  } cases[] = {{8, 8}, {64, 8}, {6, 6}, {4, 4}};
  for (const Case& c : cases) {
    usb.endpoint.Descriptor.wMaxPacketSize = c.maxPacket;
    start();
    EXPECT_EQ(usb.lastInterruptLength(), c.length) << c.maxPacket;
    EXPECT_EQ(usb.lastInterruptFlags(), 0x380u);
    // Issued by the report thread, which runs time-critical.
    EXPECT_EQ(usb.lastInterruptPriority(), THREAD_PRIORITY_TIME_CRITICAL);
    ASSERT_TRUE(detach());
    expectNothingLeft();
  }
}

TEST_F(ReportPumpTest, FourBytePacketsNeverMakeAReport) {
  usb.endpoint.Descriptor.wMaxPacketSize = 4;
  start();
  EXPECT_FALSE(offer(Hex("02 01 00 01 00 02")));
  EXPECT_TRUE(TraceLines("pointer").empty());
  EXPECT_TRUE(Eventually([&] { return liveDelta("threads") == 0; }));
}

TEST_F(ReportPumpTest, StatusQueryFailureEndsTheThreadWithItsMessage) {
  start();
  // The message carries the transfer's handle, cut to 32 bits, so the text can be built only once
  // start() has a transfer pending.
  char expected[80];
  std::snprintf(expected, sizeof(expected), "!TAVRIN: Error in GetTransferStatus(0x%X)",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(usb.lastInterruptTransfer())));
  usb.statusFails = true;
  EXPECT_FALSE(offer(Hex("02 01 00 01 00 02")));
  EXPECT_GE(FindTrace("debug", expected), 0);
  EXPECT_TRUE(TraceLines("pointer").empty());
}

TEST_F(ReportPumpTest, TransferThatCannotBeIssuedEndsTheThreadNotTheDevice) {
  usb.interruptFails = true;
  BOOL accepted = FALSE;
  ASSERT_TRUE(attach(&accepted));
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(Eventually([&] { return liveDelta("threads") == 0; }));
  EXPECT_GE(FindTrace("debug", "TAVRIN::IssueInterruptTransfer Error!!!"), 0);
  // The stream device keeps working.
  EXPECT_TRUE(ioctl(7, {}, 1).ok);
}

// The platform ends a terminated thread only at its next wait: a report thread held up
// past the teardown's wait resumes after its instance was torn down.
TEST_F(ReportPumpTest, ThreadResumingAfterItsTeardownInjectsAndIssuesNothing) {
  DeviceGate resumed;
  std::atomic<bool> held{false};
  usb.duringStatus = [&] {
    held = true;
    resumed.wait();
  };
  start();
  usb.completeInterrupt(Hex("02 01 00 01 00 02"));
  ASSERT_TRUE(Eventually([&] { return held.load(); }));
  const size_t issued = usb.interruptsIssued();
  // The teardown gives the held thread its full second, and not more, before ending it.
  const DWORD detachStart = GetTickCount();
  EXPECT_TRUE(detach());
  const DWORD detachMs = GetTickCount() - detachStart;
  EXPECT_GE(detachMs, 1000u);
  EXPECT_LT(detachMs, 1050u);
  resumed.open();
  EXPECT_TRUE(Eventually([&] { return liveDelta("threads") == 0; }));
  EXPECT_TRUE(TraceLines("pointer").empty());
  EXPECT_EQ(usb.interruptsIssued(), issued);
  expectNothingLeft();
}

// A thread still held when the teardown's second is up is terminated, not left to run:
// it ends at its next wait and never comes back from it.
TEST_F(ReportPumpTest, ThreadHeldPastTheTeardownsSecondIsTerminated) {
  DeviceGate resumed;
  std::atomic<bool> held{false};
  std::atomic<bool> cameBack{false};
  usb.duringStatus = [&] {
    held = true;
    resumed.wait();
    Sleep(0);
    cameBack = true;
  };
  start();
  usb.completeInterrupt(Hex("02 01 00 01 00 02"));
  ASSERT_TRUE(Eventually([&] { return held.load(); }));
  EXPECT_TRUE(detach());
  resumed.open();
  EXPECT_TRUE(Eventually([&] { return liveDelta("threads") == 0; }));
  EXPECT_FALSE(cameBack);
  expectNothingLeft();
}

// The reports before the unplug, and the pointer events the teardown adds to theirs: a
// button the last injected event left pressed is let go of where it was, nothing else.
struct UnplugCase {
  const char* name;
  std::vector<const char*> reports;
  const char* released;  // null: the teardown injects nothing
};

class UnplugPointerTest : public ReportPumpTest,
                          public ::testing::WithParamInterface<UnplugCase> {};

TEST_P(UnplugPointerTest, UnplugWithTransferPendingEndsThreadAndLeavesNoButtonPressed) {
  start();
  // The result is ignored: a report the thread cannot use makes offer() return false, and that is
  // one of the cases.
  for (const char* report : GetParam().reports) offer(Hex(report));
  const size_t before = TraceLines("pointer").size();
  EXPECT_TRUE(detach());
  expectNothingLeft();
  const std::vector<std::string> pointer = TraceLines("pointer");
  if (GetParam().released == nullptr) {
    EXPECT_EQ(pointer.size(), before);
  } else {
    ASSERT_EQ(pointer.size(), before + 1);
    EXPECT_EQ(pointer.back(), GetParam().released);
  }
}

// The release lands where the last decoded report put the pointer. In PenMovedWhileDown that is
// 0x0200 * 16 = 8192 and 0x0300 * 16 = 12288; in PenDownThenBadReport the second report has ID 1,
// so its position is not used.
INSTANTIATE_TEST_SUITE_P(
    LastReports, UnplugPointerTest,
    ::testing::Values(UnplugCase{"NoReport", {}, nullptr},
                      UnplugCase{"PenDown", {"02 01 00 01 00 02"}, "mouse_event 0x8004 4096 8192"},
                      UnplugCase{"PenMovedWhileDown",
                                 {"02 01 00 01 00 02", "03 05 00 02 00 03"},
                                 "mouse_event 0x8004 8192 12288"},
                      UnplugCase{"PenLifted", {"02 01 00 01 00 02", "02 00 00 02 00 03"}, nullptr},
                      // The thread ended on a report it could not use; the button is still down.
                      UnplugCase{"PenDownThenBadReport",
                                 {"02 01 00 01 00 02", "01 00 00 02 00 03"},
                                 "mouse_event 0x8004 4096 8192"}),
    [](const ::testing::TestParamInfo<UnplugCase>& info) { return info.param.name; });

}  // namespace
}  // namespace driver_test
