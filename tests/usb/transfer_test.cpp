// Transfers through the function table: interrupt IN, vendor (control) transfers,
// SET_FEATURE, cancellation, and the live counts of pipes and transfers.
#include <atomic>

#include <ce/live_counts.h>
#include <ce/trace.h>

#include "device_thread.h"
#include "usb_fixture.h"

namespace usbtest {
namespace {

using ce::usb::Status;

// The base class sets up the driver and probe; this one also plugs the fake, so every test starts
// with the client attached.
class TransferTest : public UsbTest {
 protected:
  void SetUp() override {
    UsbTest::SetUp();
    // An ASSERT in UsbTest::SetUp leaves only that function. Without this check the plug would go
    // on, and funcs() could read through a null probe.
    if (HasFatalFailure()) return;
    plugFake();
    ASSERT_NE(funcs(), nullptr);
    LPCUSB_DEVICE info = funcs()->lpGetDeviceInfo(device());
    ASSERT_NE(info, nullptr);
    // Points into the device info the stack returned, so pipes are opened with the stack's own
    // descriptor.
    endpoint = &info->lpActiveConfig->lpInterfaces[0].lpEndpoints[0].Descriptor;
  }

  // `setup` is a copy that ends when this function returns, so the stack has to read it during the
  // issue call. The buffer and the completion are used later and must outlive the transfer.
  USB_TRANSFER vendor(DWORD flags, USB_DEVICE_REQUEST setup, void* buffer, Completion& completion) {
    return funcs()->lpIssueVendorTransfer(device(), onComplete, &completion, flags, &setup, buffer,
                                          0);
  }

  LPCUSB_ENDPOINT_DESCRIPTOR endpoint = nullptr;
};

TEST_F(TransferTest, InterruptTransferCompletesWithTheDeviceBytes) {
  USB_PIPE pipe = funcs()->lpOpenPipe(device(), endpoint);
  ASSERT_NE(pipe, nullptr);
  Completion completion;
  uint8_t buffer[8] = {};
  USB_TRANSFER transfer =
      funcs()->lpIssueInterruptTransfer(pipe, onComplete, &completion, 0x380, 8, buffer, 0);
  ASSERT_NE(transfer, nullptr);
  // Nothing has been sent yet, so the transfer has to be pending. Asking for its status still
  // succeeds; the pending state is reported through `error`.
  EXPECT_FALSE(funcs()->lpIsTransferComplete(transfer));
  DWORD bytes = 99, error = 0;
  EXPECT_TRUE(funcs()->lpGetTransferStatus(transfer, &bytes, &error));
  EXPECT_EQ(error, USB_NOT_COMPLETE_ERROR);

  fake->send({0x02, 0x01, 0x00, 0x01, 0x00, 0x02});
  ASSERT_TRUE(completion.wait());
  // The routine runs on a thread other than the one that issued the transfer, which is why
  // Completion guards its fields with a mutex.
  EXPECT_NE(completion.thread, std::this_thread::get_id());
  EXPECT_TRUE(funcs()->lpIsTransferComplete(transfer));
  EXPECT_TRUE(funcs()->lpGetTransferStatus(transfer, &bytes, &error));
  EXPECT_EQ(bytes, 6u);
  EXPECT_EQ(error, USB_NO_ERROR);
  // Six bytes arrive in a buffer of eight, so the last two keep their initial zeros.
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8),
            (std::vector<uint8_t>{0x02, 0x01, 0x00, 0x01, 0x00, 0x02, 0, 0}));
  EXPECT_TRUE(funcs()->lpCloseTransfer(transfer));
  EXPECT_TRUE(funcs()->lpClosePipe(pipe));
}

TEST_F(TransferTest, PacketWaitingBeforeTheTransferIsTakenAtIssueAndCutToTheBuffer) {
  USB_PIPE pipe = funcs()->lpOpenPipe(device(), endpoint);
  // No transfer is pending when this packet is announced, so the later issue has to find it
  // without another interruptReady call. Of its six bytes only the first four fit the buffer.
  fake->send({1, 2, 3, 4, 5, 6});
  Completion completion;
  uint8_t buffer[4] = {};
  USB_TRANSFER transfer =
      funcs()->lpIssueInterruptTransfer(pipe, onComplete, &completion, 0x380, 4, buffer, 0);
  ASSERT_TRUE(completion.wait());
  DWORD bytes = 0, error = 1;
  EXPECT_TRUE(funcs()->lpGetTransferStatus(transfer, &bytes, &error));
  EXPECT_EQ(bytes, 4u);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  funcs()->lpCloseTransfer(transfer);
  funcs()->lpClosePipe(pipe);
}

// One word from the device for two packets: each pending transfer takes one, in order.
TEST_F(TransferTest, PendingTransfersTakeEveryPacketTheDeviceTellsOfAtOnce) {
  USB_PIPE pipe = funcs()->lpOpenPipe(device(), endpoint);
  Completion first, second;
  uint8_t firstBuffer[2] = {}, secondBuffer[2] = {};
  USB_TRANSFER firstTransfer =
      funcs()->lpIssueInterruptTransfer(pipe, onComplete, &first, 0x380, 2, firstBuffer, 0);
  USB_TRANSFER secondTransfer =
      funcs()->lpIssueInterruptTransfer(pipe, onComplete, &second, 0x380, 2, secondBuffer, 0);
  ASSERT_TRUE(ce::usb::waitIdle(kBoundMs));  // the issues' own pulls found nothing
  fake->sendAtOnce({{1, 2}, {3, 4}});
  ASSERT_TRUE(first.wait());
  ASSERT_TRUE(second.wait());
  EXPECT_EQ(std::vector<uint8_t>(firstBuffer, firstBuffer + 2), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(std::vector<uint8_t>(secondBuffer, secondBuffer + 2), (std::vector<uint8_t>{3, 4}));
  funcs()->lpCloseTransfer(firstTransfer);
  funcs()->lpCloseTransfer(secondTransfer);
  funcs()->lpClosePipe(pipe);
}

TEST_F(TransferTest, OutControlTransferReachesTheDeviceByteForByte) {
  // The array's 12 bytes match the wLength of 12 in the setup packet below.
  uint8_t report[12] = {0x01, 0x0A, 0x01, 0x53, 0x50, 0x33, 0x38, 0x30, 0x30, 0x30, 0x31, 0x0D};
  Completion completion;
  USB_TRANSFER transfer = vendor(0x200, {0x21, 0x09, 0, 0, 12}, report, completion);
  ASSERT_NE(transfer, nullptr);
  ASSERT_TRUE(completion.wait());
  EXPECT_NE(completion.thread, std::this_thread::get_id());
  // Requests made while the device was being attached are recorded too, so only the last entry
  // belongs to this transfer. requests() returns a copy, and `last` copies its element before that
  // temporary is gone.
  const auto last = fake->requests().back();
  EXPECT_EQ(last.setup.bmRequestType, 0x21);
  EXPECT_EQ(last.setup.bRequest, 0x09);
  EXPECT_EQ(last.setup.wValue, 0);
  EXPECT_EQ(last.setup.wIndex, 0);
  EXPECT_EQ(last.setup.wLength, 12);
  EXPECT_EQ(last.data, std::vector<uint8_t>(report, report + 12));
  DWORD bytes = 0, error = 1;
  EXPECT_TRUE(funcs()->lpGetTransferStatus(transfer, &bytes, &error));
  EXPECT_EQ(bytes, 12u);
  EXPECT_EQ(error, USB_NO_ERROR);
  // The trace shows the setup packet as its eight bytes, words low byte first, so wLength 12 reads
  // 0C 00.
  EXPECT_TRUE(ce::trace::contains(
      "setup=21 09 00 00 00 00 0C 00 data=01 0A 01 53 50 33 38 30 30 30 31 0D"));
  funcs()->lpCloseTransfer(transfer);
}

TEST_F(TransferTest, InControlTransferIsCutToWLength) {
  // The answer has 14 bytes and wLength is 12, so the two 0xEE bytes at the end must not reach the
  // reply.
  fake->answer({1, 3, 1, 0x30, 0x0D, 0, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE});
  uint8_t reply[16];
  // A known fill shows any write past the twelfth byte: reply[12] must still be 0xAA afterwards.
  std::fill(std::begin(reply), std::end(reply), 0xAA);
  Completion completion;
  USB_TRANSFER transfer = vendor(0x2280, {0xA1, 0x01, 0, 0, 12}, reply, completion);
  ASSERT_TRUE(completion.wait());
  DWORD bytes = 0, error = 1;
  EXPECT_TRUE(funcs()->lpGetTransferStatus(transfer, &bytes, &error));
  EXPECT_EQ(bytes, 12u);
  EXPECT_EQ(reply[4], 0x0D);
  EXPECT_EQ(reply[12], 0xAA);  // nothing beyond wLength
  EXPECT_TRUE(ce::trace::contains(
      "setup=A1 01 00 00 00 00 0C 00 data=01 03 01 30 0D 00 00 00 00 00 00 00"));
  funcs()->lpCloseTransfer(transfer);
}

TEST_F(TransferTest, StalledControlTransferReportsTheStall) {
  // A stall still completes the transfer: the routine runs and GetTransferStatus returns TRUE,
  // with the failure given in `error`.
  fake->answer({}, Status::stall);
  uint8_t reply[12];
  Completion completion;
  USB_TRANSFER transfer = vendor(0x2280, {0xA1, 0x01, 0, 0, 12}, reply, completion);
  ASSERT_TRUE(completion.wait());
  // Starting values that differ from the expected 0 and USB_STALL_ERROR prove that the call writes
  // both.
  DWORD bytes = 9, error = 0;
  EXPECT_TRUE(funcs()->lpGetTransferStatus(transfer, &bytes, &error));
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(error, USB_STALL_ERROR);
  EXPECT_TRUE(ce::trace::contains("setup=A1 01 00 00 00 00 0C 00 data= status=stall"));
  funcs()->lpCloseTransfer(transfer);
}

// Nobody waits for it, yet its transfer is the client's until the client closes it.
TEST_F(TransferTest, SetFeatureIsAStandardRequestKeptUntilClosed) {
  // The live counts are compared with a starting value, so the test doesn't depend on what else is
  // counted.
  const int64_t before = ce::live::count("transfers");
  USB_TRANSFER transfer = funcs()->lpSetFeature(device(), nullptr, nullptr, 0x1100, 1, 0);
  ASSERT_NE(transfer, nullptr);
  // No completion routine was passed, so waiting for the stack to go idle is how the test learns
  // that the request is over.
  ASSERT_TRUE(ce::usb::waitIdle(20000));
  const auto last = fake->requests().back();
  EXPECT_EQ(last.setup.bmRequestType, 0x00);
  EXPECT_EQ(last.setup.bRequest, 0x03);
  // The feature argument 1 arrives as wValue and the index 0 as wIndex; there is no data, so
  // wLength is 0.
  EXPECT_EQ(last.setup.wValue, 1);
  EXPECT_EQ(last.setup.wIndex, 0);
  EXPECT_EQ(last.setup.wLength, 0);
  EXPECT_TRUE(funcs()->lpIsTransferComplete(transfer));
  DWORD bytes = 9, error = 1;
  EXPECT_TRUE(funcs()->lpGetTransferStatus(transfer, &bytes, &error));
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(error, USB_NO_ERROR);
  // The transfer is complete here but still counted; only closing it brings the count back.
  EXPECT_EQ(ce::live::count("transfers"), before + 1);
  EXPECT_TRUE(funcs()->lpCloseTransfer(transfer));
  EXPECT_EQ(ce::live::count("transfers"), before);
}

TEST_F(TransferTest, ClosedPendingTransferNeverCompletes) {
  USB_PIPE pipe = funcs()->lpOpenPipe(device(), endpoint);
  // Each transfer has its own Completion, so a late call for the closed one can't be mistaken for
  // the second one's.
  Completion cancelled, next;
  uint8_t first[8], second[8] = {};
  USB_TRANSFER transfer =
      funcs()->lpIssueInterruptTransfer(pipe, onComplete, &cancelled, 0x380, 8, first, 0);
  EXPECT_TRUE(funcs()->lpCloseTransfer(transfer));
  EXPECT_FALSE(funcs()->lpIsTransferComplete(transfer));  // the handle is gone
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Takes the deliberate call on the closed handle into account; otherwise TearDown would report
  // it as unexpected.
  expectUnknownHandleCalls(1);
  // The packet goes to the next transfer; the closed one's routine never runs.
  USB_TRANSFER other =
      funcs()->lpIssueInterruptTransfer(pipe, onComplete, &next, 0x380, 8, second, 0);
  fake->send({7, 7});
  ASSERT_TRUE(next.wait());
  // A late routine would have run by the time the stack is idle. Checked earlier, a count of zero
  // would prove little.
  ASSERT_TRUE(ce::usb::waitIdle(20000));
  EXPECT_EQ(cancelled.calls, 0);
  EXPECT_EQ(second[0], 7);
  funcs()->lpCloseTransfer(other);
  funcs()->lpClosePipe(pipe);
}

TEST_F(TransferTest, ClosingThePipeAbortsItsPendingTransfer) {
  USB_PIPE pipe = funcs()->lpOpenPipe(device(), endpoint);
  Completion completion;
  uint8_t buffer[8];
  USB_TRANSFER transfer =
      funcs()->lpIssueInterruptTransfer(pipe, onComplete, &completion, 0x380, 8, buffer, 0);
  // Unlike closing the transfer itself, closing the pipe runs the routine, with
  // USB_CANCELED_ERROR. The transfer handle outlives the pipe and still has to be closed.
  EXPECT_TRUE(funcs()->lpClosePipe(pipe));
  ASSERT_TRUE(completion.wait());
  DWORD bytes = 9, error = 0;
  EXPECT_TRUE(funcs()->lpGetTransferStatus(transfer, &bytes, &error));
  EXPECT_EQ(error, USB_CANCELED_ERROR);
  EXPECT_EQ(bytes, 0u);
  EXPECT_TRUE(funcs()->lpCloseTransfer(transfer));
}

// A routine that closes its own transfer, as some drivers do.
struct SelfClosing {
  LPCUSB_FUNCS funcs = nullptr;
  // Atomic because the test thread stores the handle while the routine may already be reading it
  // on another thread.
  std::atomic<USB_TRANSFER> transfer{nullptr};
  Completion done;
  BOOL closed = FALSE;
};

// The routine can start before the issue call has returned the handle to the test, so it yields
// until the handle has been stored.
DWORD closeOwnTransfer(LPVOID param) {
  auto* self = static_cast<SelfClosing*>(param);
  while (!self->transfer.load()) std::this_thread::yield();
  // This close has to return while the routine is still running. Waiting for the routine's end, as
  // a close from another thread does, would block forever here.
  self->closed = self->funcs->lpCloseTransfer(self->transfer.load());
  // Signals last: the mutex taken in onComplete makes `closed` visible to the waiting test, which
  // may destroy `self` as soon as its wait ends.
  return onComplete(&self->done);
}

TEST_F(TransferTest, ARoutineMayCloseItsOwnTransfer) {
  const int64_t transfers = ce::live::count("transfers");
  SelfClosing self;
  self.funcs = funcs();
  uint8_t reply[12];
  USB_DEVICE_REQUEST setup = {0xA1, 0x01, 0, 0, 12};
  self.transfer =
      funcs()->lpIssueVendorTransfer(device(), closeOwnTransfer, &self, 0x2280, &setup, reply, 0);
  ASSERT_NE(self.transfer.load(), nullptr);
  ASSERT_TRUE(self.done.wait());
  EXPECT_TRUE(self.closed);
  EXPECT_EQ(ce::live::count("transfers"), transfers);
}

// CloseTransfer returns only after a routine already running has returned.
struct SlowRoutine {
  std::mutex mutex;
  ce::sched::Condition changed;
  // The routine sets `entered` and `left`, the test sets `release`; all three are read and written
  // under `mutex`.
  bool entered = false, release = false, left = false;
};

DWORD slowRoutine(LPVOID param) {
  auto* slow = static_cast<SlowRoutine*>(param);
  std::unique_lock lock(slow->mutex);
  slow->entered = true;
  slow->changed.notifyAll();
  // The wait gives up the mutex, so the test can see `entered` and set `release`. It is bounded,
  // so a missing release can't hang the routine.
  slow->changed.waitFor(lock, kBoundMs, {"a test condition"}, [&] { return slow->release; });
  slow->left = true;
  return 0;
}

TEST_F(TransferTest, CloseTransferWaitsForARunningRoutine) {
  SlowRoutine slow;
  uint8_t reply[12];
  USB_DEVICE_REQUEST setup = {0xA1, 0x01, 0, 0, 12};
  USB_TRANSFER transfer =
      funcs()->lpIssueVendorTransfer(device(), slowRoutine, &slow, 0x2280, &setup, reply, 0);
  {
    std::unique_lock lock(slow.mutex);
    // The close must not start before the routine has entered, or it could meet a transfer whose
    // routine isn't running yet.
    ASSERT_TRUE(
        slow.changed.waitFor(lock, kBoundMs, {"a test condition"}, [&] { return slow.entered; }));
  }
  bool leftWhenClosed = false;
  // The close is expected to block until `release` is set, and this thread sets it, so the close
  // needs a thread of its own.
  DeviceThread closer([&] {
    funcs()->lpCloseTransfer(transfer);
    // Read straight after the close returns: false here means that the close came back while the
    // routine was still held.
    std::lock_guard lock(slow.mutex);
    leftWhenClosed = slow.left;
  });
  // Gives the closer time to reach CloseTransfer while the routine is held. If the release came
  // first, a close that doesn't wait could pass too.
  Sleep(20);
  {
    std::lock_guard lock(slow.mutex);
    slow.release = true;
    slow.changed.notifyAll();
  }
  closer.join();
  EXPECT_TRUE(leftWhenClosed);
}

// The stack's waits for its own work end when the work does, not at their time-out: waitIdle
// and the unplug's wait for the routines before it notifies the client.
class RunningRoutineTest : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    if (HasFatalFailure()) return;
    USB_DEVICE_REQUEST setup = {0xA1, 0x01, 0, 0, 12};
    transfer =
        funcs()->lpIssueVendorTransfer(device(), slowRoutine, &slow, 0x2280, &setup, reply, 0);
    std::unique_lock lock(slow.mutex);
    ASSERT_TRUE(
        slow.changed.waitFor(lock, kBoundMs, {"a test condition"}, [&] { return slow.entered; }));
  }
  // Lets the routine return after 20 ms of device time.
  void releaseLater() {
    Sleep(20);
    std::lock_guard lock(slow.mutex);
    slow.release = true;
    slow.changed.notifyAll();
  }

  SlowRoutine slow;
  uint8_t reply[12];
  USB_TRANSFER transfer = nullptr;
};

TEST_F(RunningRoutineTest, WaitIdleReturnsWhenTheRoutineReturns) {
  const int64_t startUs = ce::sched::nowUs();
  bool idle = false;
  int64_t idleAtUs = 0;
  DeviceThread waiter([&] {
    idle = ce::usb::waitIdle(kBoundMs);
    idleAtUs = ce::sched::nowUs();
  });
  releaseLater();
  waiter.join();
  EXPECT_TRUE(idle);
  EXPECT_LT(idleAtUs - startUs, 1'000'000);  // about the routine's 20 ms, far from the time-out
  EXPECT_TRUE(funcs()->lpCloseTransfer(transfer));
}

TEST_F(RunningRoutineTest, UnplugNotifiesTheClientOnceTheRoutineReturned) {
  const int id = plugged.back();
  bool leftWhenUnplugged = false;
  DeviceThread unplugger([&] {
    ce::usb::unplug(id);
    std::lock_guard lock(slow.mutex);
    leftWhenUnplugged = slow.left;
  });
  releaseLater();
  unplugger.join();
  plugged.clear();
  EXPECT_TRUE(leftWhenUnplugged);
  {
    std::lock_guard lock(probe->mutex);
    EXPECT_EQ(probe->notifications, 1);
  }
  EXPECT_TRUE(funcs()->lpCloseTransfer(transfer));
}

TEST_F(TransferTest, PipesAndTransfersAreCountedUntilClosed) {
  const int64_t pipes = ce::live::count("pipes");
  const int64_t transfers = ce::live::count("transfers");
  USB_PIPE pipe = funcs()->lpOpenPipe(device(), endpoint);
  uint8_t buffer[8];
  // A transfer without a completion routine is allowed, and it is counted like the others.
  USB_TRANSFER transfer =
      funcs()->lpIssueInterruptTransfer(pipe, nullptr, nullptr, 0x380, 8, buffer, 0);
  EXPECT_EQ(ce::live::count("pipes"), pipes + 1);
  EXPECT_EQ(ce::live::count("transfers"), transfers + 1);
  funcs()->lpCloseTransfer(transfer);
  funcs()->lpClosePipe(pipe);
  EXPECT_EQ(ce::live::count("pipes"), pipes);
  EXPECT_EQ(ce::live::count("transfers"), transfers);
}

TEST_F(TransferTest, BuffersMissingForNonZeroLengthsAreRefused) {
  USB_PIPE pipe = funcs()->lpOpenPipe(device(), endpoint);
  Completion completion;
  USB_DEVICE_REQUEST setup = {0xA1, 0x01, 0, 0, 12};
  SetLastError(0);
  // The setup packet asks for 12 bytes but there is no buffer. The next calls leave out the setup
  // packet itself, then the buffer for an 8-byte interrupt transfer.
  EXPECT_EQ(
      funcs()->lpIssueVendorTransfer(device(), onComplete, &completion, 0x2280, &setup, nullptr, 0),
      nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(funcs()->lpIssueVendorTransfer(device(), onComplete, &completion, 0x2280, nullptr,
                                           nullptr, 0),
            nullptr);
  EXPECT_EQ(funcs()->lpIssueInterruptTransfer(pipe, onComplete, &completion, 0x380, 8, nullptr, 0),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  funcs()->lpClosePipe(pipe);
  // Refused issues must not run the routine later either, so the count is read once the stack is
  // idle.
  ASSERT_TRUE(ce::usb::waitIdle(20000));
  EXPECT_EQ(completion.calls, 0);
}

TEST_F(TransferTest, OnlyEndpointsOfTheDeviceOpen) {
  // A copy that differs only in its address: the configuration describes endpoint 0x81 and no
  // 0x82.
  USB_ENDPOINT_DESCRIPTOR unknown = *endpoint;
  unknown.bEndpointAddress = 0x82;
  EXPECT_EQ(funcs()->lpOpenPipe(device(), &unknown), nullptr);
  EXPECT_EQ(funcs()->lpOpenPipe(device(), nullptr), nullptr);
}

// Every operation refuses a handle it did not give out, or one already closed, and counts
// the call.
TEST_F(TransferTest, InvalidHandlesFailWithInvalidHandleAndAreCounted) {
  USB_PIPE closedPipe = funcs()->lpOpenPipe(device(), endpoint);
  funcs()->lpClosePipe(closedPipe);
  uint8_t buffer[8];
  USB_TRANSFER closedTransfer = nullptr;
  {
    // The closed transfer has to be issued on an open pipe first, and closedPipe can no longer
    // serve for that.
    USB_PIPE pipe = funcs()->lpOpenPipe(device(), endpoint);
    closedTransfer = funcs()->lpIssueInterruptTransfer(pipe, nullptr, nullptr, 0x380, 8, buffer, 0);
    funcs()->lpCloseTransfer(closedTransfer);
    funcs()->lpClosePipe(pipe);
  }
  auto* bogus = reinterpret_cast<void*>(0x12345);
  USB_DEVICE_REQUEST setup = {0xA1, 0x01, 0, 0, 12};
  DWORD bytes = 0, error = 0;
  // Each entry returns true on success, so one check fits functions returning handles, pointers
  // and BOOL. The issue calls pass a setup packet and a buffer, which leaves the handle as the
  // reason for refusal.
  const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
      {"GetDeviceInfo", [&] { return funcs()->lpGetDeviceInfo(bogus) != nullptr; }},
      {"OpenPipe", [&] { return funcs()->lpOpenPipe(bogus, endpoint) != nullptr; }},
      {"ClosePipe", [&] { return funcs()->lpClosePipe(closedPipe) != FALSE; }},
      {"IssueVendorTransfer",
       [&] {
         return funcs()->lpIssueVendorTransfer(bogus, nullptr, nullptr, 0x2280, &setup, buffer,
                                               0) != nullptr;
       }},
      {"IssueInterruptTransfer",
       [&] {
         return funcs()->lpIssueInterruptTransfer(closedPipe, nullptr, nullptr, 0x380, 8, buffer,
                                                  0) != nullptr;
       }},
      {"IsTransferComplete",
       [&] { return funcs()->lpIsTransferComplete(closedTransfer) != FALSE; }},
      {"GetTransferStatus",
       [&] { return funcs()->lpGetTransferStatus(bogus, &bytes, &error) != FALSE; }},
      {"CloseTransfer", [&] { return funcs()->lpCloseTransfer(closedTransfer) != FALSE; }},
      {"SetFeature",
       [&] { return funcs()->lpSetFeature(bogus, nullptr, nullptr, 0x1100, 1, 0) != nullptr; }},
      {"RegisterNotificationRoutine",
       [&] { return funcs()->lpRegisterNotificationRoutine(bogus, nullptr, nullptr) != FALSE; }},
  };
  // Confirms that the preparation used only valid handles, so each call in the loop must add
  // exactly one.
  expectUnknownHandleCalls(0);
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    // Clears the code left by the previous entry, so the one checked below comes from this call.
    SetLastError(0);
    EXPECT_FALSE(call());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    expectUnknownHandleCalls(1);
    EXPECT_TRUE(ce::trace::contains(std::string(name) + " refused: unknown handle 0x"));
  }
}

// Not based on TransferTest, whose SetUp plugs the fake before a test body could set `refuse`.
class RefusingDeviceTest : public UsbTest {};

TEST_F(RefusingDeviceTest, EveryIssueFails) {
  // Attaching still works, since control() doesn't look at `refuse`. Opening the pipe succeeds as
  // well; the refusal shows only when a transfer is issued.
  fake->refuse = true;
  plugFake();
  ASSERT_NE(funcs(), nullptr);
  LPCUSB_DEVICE info = funcs()->lpGetDeviceInfo(device());
  USB_PIPE pipe = funcs()->lpOpenPipe(
      device(), &info->lpActiveConfig->lpInterfaces[0].lpEndpoints[0].Descriptor);
  ASSERT_NE(pipe, nullptr);
  uint8_t buffer[12];
  USB_DEVICE_REQUEST setup = {0xA1, 0x01, 0, 0, 12};
  EXPECT_EQ(funcs()->lpIssueVendorTransfer(device(), nullptr, nullptr, 0x2280, &setup, buffer, 0),
            nullptr);
  EXPECT_EQ(funcs()->lpIssueInterruptTransfer(pipe, nullptr, nullptr, 0x380, 8, buffer, 0),
            nullptr);
  EXPECT_EQ(funcs()->lpSetFeature(device(), nullptr, nullptr, 0x1100, 1, 0), nullptr);
  funcs()->lpClosePipe(pipe);
}

}  // namespace
}  // namespace usbtest
