// Unplugging: pending transfers end with an error, then the client hears USB_CLOSE_DEVICE.
#include <ce/live_counts.h>
#include <ce/trace.h>

#include "device_thread.h"
#include "usb_fixture.h"

namespace usbtest {
namespace {

using UnplugTest = UsbTest;

TEST_F(UnplugTest, PendingTransferEndsWithAnErrorThenTheClientIsNotified) {
  const int id = plugFake();
  LPCUSB_DEVICE info = funcs()->lpGetDeviceInfo(device());
  USB_PIPE pipe = funcs()->lpOpenPipe(
      device(), &info->lpActiveConfig->lpInterfaces[0].lpEndpoints[0].Descriptor);
  Completion completion;
  uint8_t buffer[8];
  USB_TRANSFER transfer =
      funcs()->lpIssueInterruptTransfer(pipe, onComplete, &completion, 0x380, 8, buffer, 0);
  ASSERT_NE(transfer, nullptr);

  ce::usb::unplug(id);
  plugged.clear();
  EXPECT_EQ(completion.calls, 1);  // before the notification, so before unplug returned
  DWORD bytes = 9, error = 0;
  EXPECT_TRUE(funcs()->lpIsTransferComplete(transfer));
  EXPECT_TRUE(funcs()->lpGetTransferStatus(transfer, &bytes, &error));
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(error, USB_DEVICE_NOT_RESPONDING_ERROR);
  {
    std::lock_guard lock(probe->mutex);
    EXPECT_EQ(probe->notifications, 1);
    EXPECT_EQ(probe->lastCode, static_cast<DWORD>(USB_CLOSE_DEVICE));
    EXPECT_NE(probe->notifyThread, std::this_thread::get_id());
  }
  // The device is gone: nothing new can be issued on it, and its handle is unknown.
  EXPECT_EQ(funcs()->lpGetDeviceInfo(device()), nullptr);
  expectUnknownHandleCalls(1);
  EXPECT_EQ(funcs()->lpIssueInterruptTransfer(pipe, nullptr, nullptr, 0x380, 8, buffer, 0),
            nullptr);
  // What the client keeps stays counted until it closes it.
  const int64_t transfers = ce::live::count("transfers");
  EXPECT_TRUE(funcs()->lpCloseTransfer(transfer));
  EXPECT_TRUE(funcs()->lpClosePipe(pipe));
  EXPECT_EQ(ce::live::count("transfers"), transfers - 1);
}

TEST_F(UnplugTest, UnplugDuringAttachWaitsForTheAttachToReturn) {
  {
    std::lock_guard lock(probe->mutex);
    probe->holdAttach = true;
  }
  const int id = ce::usb::plug(fake);
  {
    std::unique_lock lock(probe->mutex);
    ASSERT_TRUE(probe->changed.waitFor(lock, kBoundMs, {"a test condition"},
                                       [&] { return probe->attachCalls == 1; }));
  }
  DeviceThread unplugger([id] { ce::usb::unplug(id); });
  // Let the unplug get as far as it can while the attach is still running.
  const DWORD start = GetTickCount();
  while (!ce::trace::contains("unplug 7643:0001") && GetTickCount() - start < kBoundMs) Sleep(1);
  EXPECT_TRUE(ce::trace::contains("unplug 7643:0001"));
  {
    std::lock_guard lock(probe->mutex);
    probe->holdAttach = false;
    probe->changed.notifyAll();
  }
  unplugger.join();
  std::lock_guard lock(probe->mutex);
  EXPECT_EQ(probe->notifications, 1);
  EXPECT_TRUE(probe->attachReturnedBeforeNotify);
}

TEST_F(UnplugTest, ReplugAttachesAgain) {
  const int first = plugFake();
  ce::usb::unplug(first);
  plugged.clear();
  const int second = plugFake();
  EXPECT_NE(first, second);
  EXPECT_TRUE(ce::usb::accepted(second));
  std::lock_guard lock(probe->mutex);
  EXPECT_EQ(probe->attachCalls, 2);
}

}  // namespace
}  // namespace usbtest
