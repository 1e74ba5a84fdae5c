// Plugging: enumeration, client lookup through the registry, attach on a stack thread.
#include <ce/trace.h>
#include <ce/usb_host.h>

#include "usb_fixture.h"

namespace usbtest {
namespace {

using AttachTest = UsbTest;

// The probe is filled in by USBDeviceAttach in the test client under probe->mutex, so each check
// of its fields holds that same mutex.
TEST_F(AttachTest, AttachRunsOnAStackThreadWithTheFirstInterface) {
  const int id = plugFake();
  ASSERT_TRUE(ce::usb::accepted(id));
  std::lock_guard lock(probe->mutex);
  EXPECT_EQ(probe->attachCalls, 1);
  EXPECT_NE(probe->attachThread, std::this_thread::get_id());
  EXPECT_EQ(probe->clientName, u"TESTCLIENT");
  ASSERT_NE(probe->funcs, nullptr);
  EXPECT_EQ(probe->funcs->dwCount, sizeof(USB_FUNCS));
  LPCUSB_DEVICE info = probe->funcs->lpGetDeviceInfo(probe->device);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->lpActiveConfig, nullptr);
  // The client must get a pointer into the very tree that lpGetDeviceInfo returns, not a copy of
  // the interface, so the addresses are compared.
  EXPECT_EQ(probe->firstInterface, &info->lpActiveConfig->lpInterfaces[0]);
  EXPECT_EQ(info->Descriptor.idVendor, 7643);
  EXPECT_EQ(probe->settings.dwCount, sizeof(USB_DRIVER_SETTINGS));
  EXPECT_EQ(probe->settings.dwInterfaceClass, 3u);
  EXPECT_TRUE(ce::trace::contains("plug 7643:0001"));
  EXPECT_TRUE(ce::trace::contains("attach UsbTestClient.dll accepted=1"));
}

TEST_F(AttachTest, EnumerationReadsDescriptorsAndSetsTheConfiguration) {
  plugFake();
  const auto requests = fake->requests();
  ASSERT_GE(requests.size(), 4u);
  // Checks one recorded setup packet; the trace names its index, since all calls fail on the same
  // lines.
  const auto expect = [&](size_t i, uint8_t type, uint8_t request, uint16_t value,
                          uint16_t length) {
    SCOPED_TRACE(i);
    EXPECT_EQ(requests[i].setup.bmRequestType, type);
    EXPECT_EQ(requests[i].setup.bRequest, request);
    EXPECT_EQ(requests[i].setup.wValue, value);
    EXPECT_EQ(requests[i].setup.wLength, length);
  };
  // For GET_DESCRIPTOR (0x06) the high byte of wValue is the descriptor type. The configuration is
  // read twice: first its 9-byte header, whose wTotalLength of 34 then sizes the second read.
  expect(0, 0x80, 0x06, 0x0100, 18);
  expect(1, 0x80, 0x06, 0x0200, 9);
  expect(2, 0x80, 0x06, 0x0200, 34);
  expect(3, 0x00, 0x09, 1, 0);
  EXPECT_TRUE(ce::trace::contains("setup=80 06 00 01 00 00 12 00 data=12 01 10 01"));
}

TEST_F(AttachTest, RefusalIsReported) {
  probe->reset();
  {
    // The lock ends with this block. USBDeviceAttach takes the same mutex on its own thread, so
    // holding it through plugFake would block the attach.
    std::lock_guard lock(probe->mutex);
    probe->accept = false;
  }
  const int id = plugFake();
  EXPECT_FALSE(ce::usb::accepted(id));
  EXPECT_TRUE(ce::trace::contains("attach UsbTestClient.dll accepted=0"));
}

TEST_F(AttachTest, DeviceWithoutClientKeyIsNotAttached) {
  // The descriptor has to change before the plug, because enumeration reads it then.
  fake->device = deviceDescriptor(7165, 5480);
  const int id = plugFake();
  EXPECT_FALSE(ce::usb::accepted(id));
  EXPECT_TRUE(ce::trace::contains("no client for 7165_5480"));
  std::lock_guard lock(probe->mutex);
  EXPECT_EQ(probe->attachCalls, 0);
}

TEST_F(AttachTest, OddConfigurationStillReachesTheClientWithMissingLists) {
  // The header declares one interface, but wTotalLength is 9, the header alone. The client is
  // still called, with a null first interface.
  fake->configuration = {9, 0x02, 9, 0, 1, 1, 0, 0x80, 50};  // no interface follows
  plugFake();
  std::lock_guard lock(probe->mutex);
  ASSERT_EQ(probe->attachCalls, 1);
  EXPECT_EQ(probe->firstInterface, nullptr);
  LPCUSB_DEVICE info = probe->funcs->lpGetDeviceInfo(probe->device);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->lpActiveConfig, nullptr);
  EXPECT_EQ(info->lpActiveConfig->dwNumInterfaces, 0u);
  EXPECT_EQ(info->lpActiveConfig->lpInterfaces, nullptr);
}

TEST_F(AttachTest, DeviceWithoutDeviceDescriptorIsNotAttachedAndUnplugsCleanly) {
  fake->device.clear();
  const int id = plugFake();
  EXPECT_FALSE(ce::usb::accepted(id));
  EXPECT_TRUE(ce::trace::contains("plug failed: no device descriptor"));
  // Unplugging after the failed plug must not notify a client that was never attached.
  unplugAll();
  std::lock_guard lock(probe->mutex);
  EXPECT_EQ(probe->attachCalls, 0);
  EXPECT_EQ(probe->notifications, 0);
}

}  // namespace
}  // namespace usbtest
