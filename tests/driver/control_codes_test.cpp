// Every control code's results and failure rules, the stream entries and the
// command channel's turn-taking among clients.
#include <atomic>
#include <functional>
#include <optional>

#include "device_thread.h"
#include "driver_fixture.h"
#include "utp_control_codes.h"

namespace driver_test {
namespace {

// The fixture's ioctl() puts this same pattern into the byte count before each call, so a row that
// expects it claims the driver never wrote the count. A row with 0 claims the driver wrote a zero:
// code 1 fails with count 0 and last error 0, while code 0 leaves the count alone and sets error
// 87.
constexpr DWORD kUntouched = 0xDEADBEEF;

struct CodeCase {
  const char* name;
  DWORD code;
  const char* in;  // bytes after a "|" lie in the buffer past the input length
  DWORD outLen;
  BOOL ok;
  DWORD bytes;
  const char* out;  // the whole output buffer after the call (EE: untouched)
  DWORD error;
};

class ControlCodeTest : public DriverTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ControlCodeTest, ControlCodeResult) {
  ASSERT_TRUE(attach());
  const CodeCase& c = GetParam();
  const std::string in = c.in;
  const size_t bar = in.find('|');
  const Bytes counted = Hex(in.substr(0, bar).c_str());
  const IoResult r = bar == std::string::npos
                         ? ioctl(c.code, counted, c.outLen)
                         : ioctl(c.code, Hex((in.substr(0, bar) + in.substr(bar + 1)).c_str()),
                                 c.outLen, static_cast<DWORD>(counted.size()));
  EXPECT_EQ(r.ok, c.ok);
  EXPECT_EQ(r.bytes, c.bytes);
  EXPECT_EQ(HexText(r.out), c.out);
  EXPECT_EQ(r.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ControlCodeTest,
    ::testing::Values(
        CodeCase{"Reserved", 1, "", 4, FALSE, 0, "EE EE EE EE", 0},
        CodeCase{"Code0", 0, "", 4, FALSE, kUntouched, "EE EE EE EE", 87},
        CodeCase{"Code2", 2, "01", 4, FALSE, kUntouched, "EE EE EE EE", 87},
        CodeCase{"Code5", 5, "01", 4, FALSE, kUntouched, "EE EE EE EE", 87},
        CodeCase{"Code21", 21, "01", 4, FALSE, kUntouched, "EE EE EE EE", 87},
        CodeCase{"Code26", 26, "01", 4, FALSE, kUntouched, "EE EE EE EE", 87},
        CodeCase{"CodeHuge", 0x80000000, "", 4, FALSE, kUntouched, "EE EE EE EE", 87},
        CodeCase{"SetRotation", 3, "07", 2, TRUE, 1, "01 EE", 0},
        CodeCase{"SetRotationNoInput", 3, "", 1, FALSE, 0, "EE", 0},
        CodeCase{"SetReportModeNoOutput", 4, "02", 0, FALSE, 0, "", 0},
        CodeCase{"SetHidMode", 17, "09", 1, TRUE, 1, "01", 0},
        CodeCase{"GetRotation", 7, "", 2, TRUE, 1, "00 EE", 0},
        CodeCase{"GetRotationNoOutput", 7, "", 0, FALSE, 0, "", 0},
        CodeCase{"GetReportMode", 10, "", 1, TRUE, 1, "00", 0},
        CodeCase{"GetHidMode", 25, "", 1, TRUE, 1, "02", 0},
        CodeCase{"SendNothing", 13, "", 1, FALSE, 0, "EE", 0},
        CodeCase{"SendSixteen", 13, "01 0E 01 53 50 33 38 30 30 30 31 0D 00 00 00 00", 1, FALSE, 0,
                 "EE", 0},
        CodeCase{"SendFifteen", 13, "01 0D 01 53 50 33 38 30 30 30 31 0D 00 00 00", 1, TRUE, 1,
                 "01", 0},
        CodeCase{"SendTwelve", 13, "01 0A 01 53 50 33 38 30 30 30 31 0D", 2, TRUE, 1, "01 EE", 0},
        CodeCase{"SendWithoutOutput", 13, "01 03 01 52 0D", 0, FALSE, 0, "", 0},
        CodeCase{"ReadNoOutput", 14, "", 0, FALSE, 0, "", 0},
        CodeCase{"ReadAcknowledgement", 14, "", 10, TRUE, 3, "01 30 0D EE EE EE EE EE EE EE", 0},
        CodeCase{"QueueCountShort", 15, "", 3, FALSE, 0, "EE EE EE", 0},
        CodeCase{"QueueCount", 15, "", 5, TRUE, 4, "00 00 00 00 EE", 0},
        CodeCase{"ClearQueue", 16, "", 1, TRUE, 1, "01", 0},
        CodeCase{"ClearQueueNoOutput", 16, "", 0, FALSE, 0, "", 0},
        CodeCase{"CapturedPoint", 18, "", 10, TRUE, 9, "00 00 00 00 00 00 00 00 00 EE", 0},
        CodeCase{"CapturedPointShort", 18, "", 8, FALSE, 0, "EE EE EE EE EE EE EE EE", 0},
        CodeCase{"StartCapture", 19, "05 02", 1, TRUE, 0, "EE", 0},
        CodeCase{"StartCaptureLastEntry", 19, "05 08", 0, TRUE, 0, "", 0},
        // A valid index right behind the one byte given must not be read.
        CodeCase{"StartCaptureOneByte", 19, "05 | 02", 1, FALSE, 0, "EE", 0},
        CodeCase{"StartCapturePastTable", 19, "05 09", 1, FALSE, 0, "EE", 0},
        CodeCase{"StartCaptureFarPastTable", 19, "05 FF", 1, FALSE, 0, "EE", 0},
        CodeCase{"CaptureDone", 20, "", 1, TRUE, 1, "00", 0},
        CodeCase{"CaptureDoneNoOutput", 20, "", 0, FALSE, 0, "", 0}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

using ControlCodesTest = DriverTest;

// The lengths claim 16 bytes that do not exist, so a driver that checked lengths alone would go
// through a null pointer.
TEST_F(ControlCodesTest, NullBuffersWithLengthsFailCleanly) {
  ASSERT_TRUE(attach());
  const DWORD codes[] = {3, 4, 7, 10, 13, 14, 15, 16, 17, 18, 19, 20, 25};
  for (DWORD code : codes) {
    DWORD bytes = kUntouched;
    // Cleared in each round, so an error left by an earlier call cannot be taken for this one's.
    SetLastError(0);
    EXPECT_FALSE(ioControl_(1, code, nullptr, 16, nullptr, 16, &bytes)) << code;
    EXPECT_EQ(bytes, 0u) << code;
    EXPECT_EQ(GetLastError(), 0u) << code;
  }
  // Without a bytes-returned pointer the call still works.
  BYTE out = 0xEE;
  EXPECT_TRUE(ioControl_(1, UTP_CODE_GET_HID_MODE, nullptr, 0, &out, 1, nullptr));
  EXPECT_EQ(out, 2);
  // The four commands are those the attach itself sends.
  EXPECT_EQ(usb.commandsSent().size(), 4u);  // code 13 sent nothing
}

TEST_F(ControlCodesTest, SettingCodesWriteTheRegistryOnly) {
  ASSERT_TRUE(attach());
  DWORD stored = 0;
  ASSERT_TRUE(ioctl(UTP_CODE_SET_ROTATION, {7}, 1).ok);
  EXPECT_TRUE(readDword(u"Rotation", stored));
  EXPECT_EQ(stored, 7u);
  EXPECT_EQ(ioctl(UTP_CODE_GET_ROTATION, {}, 1).out, Bytes{7});

  ASSERT_TRUE(ioctl(UTP_CODE_SET_HID_MODE, {9}, 1).ok);
  EXPECT_TRUE(readDword(u"HIDMode", stored));
  EXPECT_EQ(stored, 2u);
  EXPECT_EQ(ioctl(UTP_CODE_GET_HID_MODE, {}, 1).out, Bytes{2});
  ASSERT_TRUE(ioctl(UTP_CODE_SET_HID_MODE, {3}, 1).ok);
  EXPECT_EQ(ioctl(UTP_CODE_GET_HID_MODE, {}, 1).out, Bytes{3});
  // 4 is the first value above the range.
  ASSERT_TRUE(ioctl(UTP_CODE_SET_HID_MODE, {4}, 1).ok);
  EXPECT_EQ(ioctl(UTP_CODE_GET_HID_MODE, {}, 1).out, Bytes{2});

  const IoResult noOutput = ioctl(UTP_CODE_SET_REPORT_MODE, {0xFE}, 0);
  EXPECT_FALSE(noOutput.ok);
  EXPECT_EQ(noOutput.bytes, 0u);
  EXPECT_TRUE(readDword(u"ReportMode", stored));
  EXPECT_EQ(stored, 0xFEu);
  EXPECT_EQ(ioctl(UTP_CODE_GET_REPORT_MODE, {}, 1).out, Bytes{0xFE});
  EXPECT_EQ(usb.commandsSent().size(), 4u);

  // The next attach brings the stored values back into range; the key keeps them.
  ASSERT_TRUE(detach());
  ASSERT_TRUE(attach());
  EXPECT_EQ(ioctl(UTP_CODE_GET_ROTATION, {}, 1).out, Bytes{0});
  EXPECT_EQ(ioctl(UTP_CODE_GET_REPORT_MODE, {}, 1).out, Bytes{0});
  EXPECT_TRUE(readDword(u"Rotation", stored));
  EXPECT_EQ(stored, 7u);
}

// The value in memory changes even though writing it to the registry fails. The test sets 2
// because the default is 0, so reading 2 back proves the change.
TEST_F(ControlCodesTest, SettingCodeWithoutKeyKeepsTheValueAndFails) {
  ASSERT_TRUE(attach());
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath().c_str()), ERROR_SUCCESS);
  const IoResult r = ioctl(UTP_CODE_SET_ROTATION, {2}, 1);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.bytes, 0u);
  EXPECT_EQ(HexText(r.out), "EE");
  EXPECT_EQ(ioctl(UTP_CODE_GET_ROTATION, {}, 1).out, Bytes{2});
}

TEST_F(ControlCodesTest, SendReportsSuccessAlsoWhenTheTransferFails) {
  ASSERT_TRUE(attach());
  // Set after the attach, so the attach's own transfers still succeed.
  usb.vendorFails = true;
  const IoResult r = ioctl(UTP_CODE_SEND_COMMAND, Hex("01 0A 01 53 50 33 38 30 30 30 31 0D"), 1);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bytes, 1u);
  EXPECT_EQ(r.out, Bytes{1});
  // The failed transfer shows only here: the read succeeds too, but delivers 0 bytes. A client has
  // to look at the count, not at the result, to know whether a reply came.
  const IoResult read = ioctl(UTP_CODE_READ_REPLY, {}, 10);
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.bytes, 0u);
}

TEST_F(ControlCodesTest, ReadWithoutReplyIsTrueWithNothing) {
  ASSERT_TRUE(attach());
  usb.controller = NeverAnswer;
  const IoResult r = ioctl(UTP_CODE_READ_REPLY, {}, 10);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bytes, 0u);
  EXPECT_EQ(HexText(r.out), "EE EE EE EE EE EE EE EE EE EE");
}

TEST_F(ControlCodesTest, CaptureRequestNeverCompletes) {
  ASSERT_TRUE(attach());
  // The request is accepted, but the point stays all zeros and the done flag stays 0, so a client
  // that waits for the flag needs its own time limit.
  ASSERT_TRUE(ioctl(UTP_CODE_START_CAPTURE, Hex("05 02"), 0).ok);
  EXPECT_EQ(HexText(ioctl(UTP_CODE_GET_CAPTURED_POINT, {}, 9).out), "00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(ioctl(UTP_CODE_IS_CAPTURE_DONE, {}, 1).out, Bytes{0});
}

TEST_F(ControlCodesTest, StreamEntriesWithoutDataPath) {
  ASSERT_TRUE(attach());
  using InitFn = DWORD (*)(DWORD);
  using OpenFn = DWORD (*)(DWORD, DWORD, DWORD);
  using BoolFn = BOOL (*)(DWORD);
  using ReadFn = DWORD (*)(DWORD, LPVOID, DWORD);
  using WriteFn = DWORD (*)(DWORD, LPCVOID, DWORD);
  using SeekFn = DWORD (*)(DWORD, long, DWORD);
  const DWORD context = exported<InitFn>("UTP_Init")(0);
  EXPECT_NE(context, 0u);
  // The fixture's ioctl() passes 1 as its first argument, so the context from UTP_Init must be a
  // different value.
  EXPECT_NE(context, 1u);  // the activation's handle, once known
  EXPECT_EQ(exported<OpenFn>("UTP_Open")(context, GENERIC_READ, 0), context);
  EXPECT_TRUE(exported<BoolFn>("UTP_Close")(context));
  EXPECT_TRUE(exported<BoolFn>("UTP_Deinit")(context));
  BYTE buffer[4] = {};
  // The last error is cleared before each of the three calls, because a 50 left by the one before
  // would hide a call that sets none.
  SetLastError(0);
  EXPECT_EQ(exported<ReadFn>("UTP_Read")(context, buffer, 4), 0xFFFFFFFFu);
  EXPECT_EQ(GetLastError(), 50u);
  SetLastError(0);
  EXPECT_EQ(exported<WriteFn>("UTP_Write")(context, buffer, 4), 0xFFFFFFFFu);
  EXPECT_EQ(GetLastError(), 50u);
  SetLastError(0);
  EXPECT_EQ(exported<SeekFn>("UTP_Seek")(context, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(GetLastError(), 50u);
  using PowerFn = void (*)(DWORD);
  exported<PowerFn>("UTP_PowerUp")(context);
  exported<PowerFn>("UTP_PowerDown")(context);
  // The instance still answers after UTP_Deinit of the other context and after both power calls,
  // which return nothing to check.
  EXPECT_TRUE(ioctl(UTP_CODE_GET_ROTATION, {}, 1).ok);
}

// Command channel turn-taking: the lease is device time.
using ChannelTurnTest = DriverTest;

TEST_F(ChannelTurnTest, ReplyReadStaysWithItsCommand) {
  // The reply echoes the command's first letter, which shows whose reply a read got. "01 03 01 52
  // 0D" has 52 at index 3, so the reply is 01 01 52; the driver strips the first two bytes and the
  // client reads one byte, 'R'.
  usb.controller = [](const Bytes& last) {
    return Bytes{0x01, 0x01, last.size() > 3 ? last[3] : BYTE(0)};
  };
  ASSERT_TRUE(attach());
  ASSERT_TRUE(ioctl(UTP_CODE_SEND_COMMAND, Hex("01 03 01 52 0D"), 1).ok);
  // Another client's exchange waits until this thread has read its reply.
  DeviceAsync<bool> other([&] {
    DriverTest::IoResult sent = ioctl(UTP_CODE_SEND_COMMAND, Hex("01 04 01 50 44 0D"), 1);
    return sent.ok && ioctl(UTP_CODE_READ_REPLY, {}, 10).out[0] == 'P';
  });
  // Gives the other thread time to reach its send. Had that send gone through, the read below
  // would return 'P'. Both threads pass the same first argument to the driver, so only the calling
  // thread tells the clients apart.
  Sleep(20);
  const IoResult mine = ioctl(UTP_CODE_READ_REPLY, {}, 10);
  EXPECT_EQ(mine.bytes, 1u);
  EXPECT_EQ(mine.out[0], 'R');
  ASSERT_TRUE(other.ready(10000));
  EXPECT_TRUE(other.get());
}

TEST_F(ChannelTurnTest, ClientThatNeverReadsBlocksOthersOnlyForTheLease) {
  ASSERT_TRUE(attach());
  // Taken before the send, so the measured time cannot come out shorter than the lease that begins
  // with it.
  const uint32_t start = GetTickCount();
  ASSERT_TRUE(ioctl(UTP_CODE_SEND_COMMAND, Hex("01 03 01 52 0D"), 1).ok);
  DeviceAsync<bool> other([&] {
    return ioctl(UTP_CODE_SEND_COMMAND, Hex("01 04 01 50 44 0D"), 1).ok &&
           ioctl(UTP_CODE_READ_REPLY, {}, 10).bytes == 3;
  });
  ASSERT_TRUE(other.ready(10000));
  EXPECT_TRUE(other.get());
  EXPECT_GE(GetTickCount() - start, 1000u);  // it waited out the first client's lease
  EXPECT_EQ(HexText(usb.commandsSent().back()), "01 04 01 50 44 0D");
}

// Two clients wait while a third holds the channel; each, once it has its turn, pauses
// 600 ms before its read. Neither may send while the other waits for its reply, however
// long it has itself been waiting.
TEST_F(ChannelTurnTest, WaitingLongDoesNotLetAClientCutIntoAnotherExchange) {
  usb.controller = [](const Bytes& last) {
    return Bytes{0x01, 0x01, last.size() > 3 ? last[3] : BYTE(0)};
  };
  ASSERT_TRUE(attach());
  ASSERT_TRUE(ioctl(UTP_CODE_SEND_COMMAND, Hex("01 03 01 52 0D"), 1).ok);
  auto exchange = [this](const char* command) {
    // `command` is captured by value because this inner lambda runs on another thread after the
    // outer call has returned. The pointer stays valid since the callers pass string literals.
    return [this, command] {
      ioctl(UTP_CODE_SEND_COMMAND, Hex(command), 1);
      Sleep(600);
      return static_cast<BYTE>(ioctl(UTP_CODE_READ_REPLY, {}, 10).out[0]);
    };
  };
  DeviceAsync<BYTE> second(exchange("01 04 01 50 44 0D"));
  Sleep(50);
  DeviceAsync<BYTE> third(exchange("01 04 01 43 52 0D"));
  // The first client's read comes at about 900 ms, still inside its lease of at least 1000 ms. One
  // waiter then holds the channel until about 1500 ms. By then the other has waited some 1450 ms,
  // longer than a lease, so a limit counted from its arrival would let it send too early and one
  // of the letters below would be wrong.
  Sleep(850);
  EXPECT_EQ(ioctl(UTP_CODE_READ_REPLY, {}, 10).out[0], 'R');
  ASSERT_TRUE(second.ready(10000));
  ASSERT_TRUE(third.ready(10000));
  EXPECT_EQ(second.get(), 'P');
  EXPECT_EQ(third.get(), 'C');
}

// A client sends and never reads; another only reads, every 20 ms, as the utility polls in
// CR mode. Once the first lease has run out, every read fetches a fresh reply.
TEST_F(ChannelTurnTest, AbandonedSendDoesNotStarveAReader) {
  ASSERT_TRUE(attach());
  ASSERT_TRUE(ioctl(UTP_CODE_SEND_COMMAND, Hex("01 03 01 52 0D"), 1).ok);
  // Counted after the send, so the difference below covers the reader's requests alone.
  const size_t requestsBefore = usb.replyRequests();
  DeviceAsync<int> reader([&] {
    int delivered = 0;
    // The first read waits out the lease. The 80 pauses add up to 1600 ms, longer than one lease,
    // so an abandoned claim that came back would cost a delivery. One request per read shows that
    // no reply was kept and handed out twice.
    for (int i = 0; i < 80; ++i) {
      if (ioctl(UTP_CODE_READ_REPLY, {}, 10).bytes == 3) ++delivered;
      Sleep(20);
    }
    return delivered;
  });
  ASSERT_TRUE(reader.ready(20000));
  EXPECT_EQ(reader.get(), 80);
  EXPECT_EQ(usb.replyRequests() - requestsBefore, 80u);
}

TEST_F(ChannelTurnTest, ClientWaitingForItsTurnWhenTheDeviceGoesFailsAsGone) {
  ASSERT_TRUE(attach());
  ASSERT_TRUE(ioctl(UTP_CODE_SEND_COMMAND, Hex("01 03 01 52 0D"), 1).ok);
  DeviceAsync<IoResult> waiting(
      [&] { return ioctl(UTP_CODE_SEND_COMMAND, Hex("01 04 01 50 44 0D"), 1); });
  // Long enough for the second client to be waiting, and far shorter than the lease, so the detach
  // finds it still blocked. The last command recorded must remain the first client's.
  Sleep(100);
  EXPECT_TRUE(detach());
  ASSERT_TRUE(waiting.ready(10000));
  const IoResult r = waiting.get();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
  EXPECT_EQ(HexText(usb.commandsSent().back()), "01 03 01 52 0D");
  expectNothingLeft();
}

// A client whose thread is terminated in the middle of a control code: waiting for its
// turn on the channel, or holding the transfer while the controller takes its time over
// a read. On the device the driver runs in the device manager and the thread ends only when
// the call returns to its program, so the driver's state is as if the call had ended: later
// clients have their turn and the unplug is not kept waiting.
struct TerminatedClient {
  const char* name;
  DWORD code;
  const char* in;
};

class TerminatedClientTest : public DriverTest,
                             public ::testing::WithParamInterface<TerminatedClient> {
 protected:
  // A program's thread, which TerminateThread can end.
  static HANDLE startProgramThread(std::function<void()>* body) {
    return CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
          (*static_cast<std::function<void()>*>(p))();
          return 0;
        },
        body, 0, nullptr);
  }
};

TEST_P(TerminatedClientTest, LeavesTheChannelToTheOthersAndTheUnplugFree) {
  ASSERT_TRUE(attach());
  DeviceGate answer;
  std::atomic<bool> reading{false};
  usb.controller = [&](const Bytes&) {
    reading = true;
    answer.wait();
    return Hex("01 03 01 30 0D");
  };
  // This thread holds the channel with a command whose reply it never reads.
  ASSERT_TRUE(ioctl(UTP_CODE_SEND_COMMAND, Hex("01 03 01 52 0D"), 1).ok);
  HANDLE device = CreateFileW(u"UTP1:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  std::function<void()> call = [&] {
    Bytes in = Hex(GetParam().in);
    BYTE out[10] = {};
    DWORD bytes = 0;
    DeviceIoControl(device, GetParam().code, in.empty() ? nullptr : in.data(),
                    static_cast<DWORD>(in.size()), out, sizeof(out), &bytes, nullptr);
  };
  HANDLE client = startProgramThread(&call);
  Sleep(50);  // it waits for its turn, or (a read once the lease is over) for the controller
  if (GetParam().code == UTP_CODE_READ_REPLY) {
    ASSERT_TRUE(Eventually([&] { return reading.load(); }));
  }
  ASSERT_TRUE(TerminateThread(client, 9));
  answer.open();
  EXPECT_EQ(WaitForSingleObject(client, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(client, &code));
  EXPECT_EQ(code, 9u);

  usb.controller = AcknowledgeEverything;
  DeviceAsync<bool> other([&] {
    return ioctl(UTP_CODE_SEND_COMMAND, Hex("01 04 01 50 44 0D"), 1).ok &&
           ioctl(UTP_CODE_READ_REPLY, {}, 10).bytes == 3;
  });
  ASSERT_TRUE(other.ready(10000));
  EXPECT_TRUE(other.get());
  CloseHandle(device);
  DeviceAsync<BOOL> unplug([&] { return detach(); });
  ASSERT_TRUE(unplug.ready(10000));
  EXPECT_TRUE(unplug.get());
  CloseHandle(client);
  expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Calls, TerminatedClientTest,
    ::testing::Values(TerminatedClient{"WaitingForItsTurn", UTP_CODE_SEND_COMMAND,
                                       "01 04 01 50 44 0D"},
                      TerminatedClient{"HoldingTheTransfer", UTP_CODE_READ_REPLY, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Settings, the queue and the capture are single values without a lock: clients may
// change and read them beside each other and beside the attach's settings load.
TEST_F(ControlCodesTest, SettingAndCaptureCodesRunBesideEachOtherAndTheAttach) {
  struct Call {
    DWORD code;
    Bytes in;
    DWORD outLen;
  };
  const Call calls[] = {{UTP_CODE_SET_ROTATION, {2}, 1},     {UTP_CODE_SET_REPORT_MODE, {1}, 1},
                        {UTP_CODE_SET_HID_MODE, {9}, 1},     {UTP_CODE_GET_ROTATION, {}, 1},
                        {UTP_CODE_GET_REPORT_MODE, {}, 1},   {UTP_CODE_GET_HID_MODE, {}, 1},
                        {UTP_CODE_START_CAPTURE, {5, 2}, 0}, {UTP_CODE_GET_CAPTURED_POINT, {}, 9},
                        {UTP_CODE_IS_CAPTURE_DONE, {}, 1},   {UTP_CODE_GET_QUEUE_COUNT, {}, 4},
                        {UTP_CODE_CLEAR_QUEUE, {}, 1}};
  std::atomic<bool> attaching{true};
  auto client = [&] {
    int wrong = 0;
    while (attaching) {
      for (const Call& call : calls) {
        const IoResult r = ioctl(call.code, call.in, call.outLen);
        // Every call in the table has valid input and enough room, so the missing instance is the
        // one failure allowed.
        wrong += !r.ok && r.error != ERROR_DEV_NOT_EXIST;  // before the instance exists
      }
    }
    return wrong;
  };
  DeviceAsync<int> first(client);
  DeviceAsync<int> second(client);
  // EXPECT rather than ASSERT: returning here would skip clearing `attaching`, and the client
  // loops end on nothing else.
  EXPECT_TRUE(attach());
  attaching = false;
  EXPECT_EQ(first.get(), 0);
  EXPECT_EQ(second.get(), 0);
  EXPECT_LE(ioctl(UTP_CODE_GET_HID_MODE, {}, 1).out[0], 3);
}

TEST_F(ChannelTurnTest, SettingsPushAndClientExchangesDoNotInterleave) {
  std::atomic<bool> attaching{true};
  DeviceAsync<int> client([&] {
    int exchanges = 0;
    while (attaching) {
      // Until the stream device exists the send fails, and there is no reply to read.
      if (!ioctl(UTP_CODE_SEND_COMMAND, Hex("01 06 01 47 50 33 38 0D"), 1).ok) continue;
      ioctl(UTP_CODE_READ_REPLY, {}, 10);
      ++exchanges;
    }
    return exchanges;
  });
  EXPECT_TRUE(attach());
  attaching = false;
  // get() comes before the record is read, so the client has finished its last exchange, including
  // the reply read, and the record ends on a full pair.
  EXPECT_GT(client.get(), 0);
  // Every command is followed by the read of its own reply.
  const std::vector<ControlRecord> controls = usb.controls();
  // The attach's four commands with their replies make 8 transfers, so more than 8 means the
  // client's are in the record too.
  EXPECT_GT(controls.size(), 8u);
  for (size_t i = 0; i < controls.size(); ++i)
    EXPECT_EQ(controls[i].setup[0], i % 2 ? 0xA1 : 0x21) << i;
}

// A code-14 read held inside the controller while the device is pulled out: the instance
// is unhooked at once, but stays, and so does the stream device, until the read returns.
class UnplugDuringReadTest : public DriverTest {
 protected:
  // The order matters when a test ends with the read still held. The detach waits for the read and
  // the read waits for the gate, so the gate opens first. Both results are dropped before the base
  // class looks at attached_, which the detach thread writes.
  void TearDown() override {
    letTheReadReturn();
    read.reset();
    unplugged.reset();
    DriverTest::TearDown();
  }

  void unplugDuringRead() {
    ASSERT_TRUE(attach());
    // Installed after the attach, which reads replies of its own and would otherwise block on the
    // gate. reading_ is set before the wait, so the detach below starts only once the read is
    // inside the controller.
    usb.controller = [this](const Bytes&) {
      reading_ = true;
      released_.wait();
      return Hex("01 03 01 30 0D");
    };
    read.emplace([&] { return ioctl(UTP_CODE_READ_REPLY, {}, 10); });
    ASSERT_TRUE(Eventually([&] { return reading_.load(); }));
    unplugged.emplace([&] { return detach(); });
    // Once unhooked, new calls find no device.
    ASSERT_TRUE(Eventually(
        [&] { return ioctl(UTP_CODE_GET_ROTATION, {}, 1).error == ERROR_DEV_NOT_EXIST; }));
  }
  void letTheReadReturn() { released_.open(); }

  std::optional<DeviceAsync<IoResult>> read;
  std::optional<DeviceAsync<BOOL>> unplugged;

 private:
  DeviceGate released_;
  std::atomic<bool> reading_{false};
};

TEST_F(UnplugDuringReadTest, UnplugWaitsForControlCodeInFlight) {
  unplugDuringRead();
  // The instance stays until the call in flight has returned.
  EXPECT_FALSE(unplugged->ready(50));
  EXPECT_EQ(liveDelta("stream-devices"), 1);
  letTheReadReturn();
  // The call in flight ends normally with its three bytes, although the device was already
  // unhooked.
  const IoResult r = read->get();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bytes, 3u);
  ASSERT_TRUE(unplugged->ready(10000));
  EXPECT_TRUE(unplugged->get());
  expectNothingLeft();
}

TEST_F(UnplugDuringReadTest, OpeningTheStreamDeviceWhileItGoesFailsAsGone) {
  unplugDuringRead();
  ASSERT_EQ(liveDelta("stream-devices"), 1);  // the device manager still has it
  SetLastError(0);
  EXPECT_EQ(CreateFileW(u"UTP1:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
  // The refused open must leave no handle behind. The read is still held here; TearDown releases
  // it.
  EXPECT_EQ(liveDelta("device-handles"), 0);
}

}  // namespace
}  // namespace driver_test
