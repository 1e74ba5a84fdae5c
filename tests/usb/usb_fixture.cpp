#include "usb_fixture.h"

#include <ce/image.h>
#include <ce/live_counts.h>
#include <ce/registry_host.h>
#include <ce/trace.h>

namespace usbtest {

using ce::usb::Packet;
using ce::usb::Setup;
using ce::usb::Status;

// Words go low byte first: vendor 7643 is 0x1DDB and becomes DB 1D.
std::vector<uint8_t> deviceDescriptor(uint16_t vendor, uint16_t product) {
  return {18,
          0x01,
          0x10,
          0x01,
          0,
          0,
          0,
          8,
          uint8_t(vendor),
          uint8_t(vendor >> 8),
          uint8_t(product),
          uint8_t(product >> 8),
          0x00,
          0x01,
          0,
          0,
          0,
          1};
}

// The total length 34 is the sum of the four descriptors, 9 + 9 + 9 + 7, and must change with
// them.
std::vector<uint8_t> hidConfiguration(uint16_t maxPacket) {
  return {9,
          0x02,
          34,
          0,
          1,
          1,
          0,
          0x80,
          50,  // configuration
          9,
          0x04,
          0,
          0,
          1,
          3,
          0,
          0,
          0,  // interface, HID class
          9,
          0x21,
          0x10,
          0x01,
          0,
          1,
          0x22,
          20,
          0,  // HID
          7,
          0x05,
          0x81,
          0x03,
          uint8_t(maxPacket),
          uint8_t(maxPacket >> 8),
          10};  // endpoint
}

Status FakeDevice::control(const Setup& setup, std::vector<uint8_t>& data) {
  std::lock_guard lock(mutex_);
  // Recorded before any answer is written, so `data` is what the host passed in; stalled requests
  // are recorded too.
  requests_.push_back({setup, data});
  if (setup.bmRequestType == 0x80 && setup.bRequest == 0x06) {
    if (setup.wValue == 0x0100)
      data = device;
    else if (setup.wValue == 0x0200)
      data = configuration;
    else
      return Status::stall;
    return Status::ok;
  }
  // Bit 7 marks an IN request. The answer is given whole, whatever wLength says, so cutting it is
  // left to the stack.
  if (setup.bmRequestType & 0x80) {
    data = answer_;
    return answerStatus_;
  }
  return Status::ok;
}

std::optional<Packet> FakeDevice::interruptIn(uint8_t address) {
  std::lock_guard lock(mutex_);
  // An empty result means that nothing is ready; it is not an error.
  if (address != 0x81 || packets_.empty()) return std::nullopt;
  Packet packet = packets_.front();
  packets_.pop_front();
  return packet;
}

void FakeDevice::connected(ce::usb::Port* port) {
  std::lock_guard lock(mutex_);
  port_ = port;
}

void FakeDevice::disconnected() {
  std::lock_guard lock(mutex_);
  port_ = nullptr;
}

void FakeDevice::answer(std::vector<uint8_t> data, Status status) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(data);
  answerStatus_ = status;
}

void FakeDevice::send(std::vector<uint8_t> data, Status status) {
  std::vector<std::vector<uint8_t>> one;
  one.push_back(std::move(data));
  sendAtOnce(std::move(one), status);
}

void FakeDevice::sendAtOnce(std::vector<std::vector<uint8_t>> packets, Status status) {
  ce::usb::Port* port = nullptr;
  {
    std::lock_guard lock(mutex_);
    for (auto& data : packets) packets_.push_back({status, std::move(data)});
    port = port_;
  }
  if (port) port->interruptReady(0x81);
}

std::vector<FakeDevice::Request> FakeDevice::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool Completion::wait(int count) {
  std::unique_lock lock(mutex);
  // Calls made before the wait count too; false means the time ran out.
  return changed.waitFor(lock, kBoundMs, {"completions"}, [&] { return calls >= count; });
}

DWORD onComplete(LPVOID param) {
  auto* completion = static_cast<Completion*>(param);
  std::lock_guard lock(completion->mutex);
  ++completion->calls;
  completion->thread = std::this_thread::get_id();
  // Notifying under the lock keeps a waiter from returning and destroying the Completion while it
  // is still in use here.
  completion->changed.notifyAll();
  return 0;
}

void UsbTest::SetUp() {
  // The count carries over from earlier tests, so only its growth is checked.
  unknownHandles = ce::live::count("usb-unknown-handles");
  ce::registry::clear();
  ce::trace::clear();
  ce::image::setRoot(USB_TEST_IMAGE_DIR);

  HMODULE usbd = LoadLibraryW(u"USBD.DLL");
  ASSERT_NE(usbd, nullptr);
  auto registerId = reinterpret_cast<LPREGISTER_CLIENT_DRIVER_ID>(
      reinterpret_cast<void*>(GetProcAddressW(usbd, u"RegisterClientDriverID")));
  auto registerSettings = reinterpret_cast<LPREGISTER_CLIENT_SETTINGS>(
      reinterpret_cast<void*>(GetProcAddressW(usbd, u"RegisterClientSettings")));
  ASSERT_NE(registerId, nullptr);
  ASSERT_NE(registerSettings, nullptr);
  // 7643 and 1 match the defaults of deviceDescriptor, so the plugged fake finds this client.
  USB_DRIVER_SETTINGS settings = {sizeof(USB_DRIVER_SETTINGS),
                                  7643,
                                  1,
                                  USB_NO_INFO,
                                  USB_NO_INFO,
                                  USB_NO_INFO,
                                  USB_NO_INFO,
                                  USB_NO_INFO,
                                  USB_NO_INFO,
                                  USB_NO_INFO};
  ASSERT_TRUE(registerId(u"TESTCLIENT"));
  ASSERT_TRUE(registerSettings(u"\\UsbTestClient.dll", u"TESTCLIENT", nullptr, &settings));

  HMODULE client = LoadLibraryW(u"\\UsbTestClient.dll");
  ASSERT_NE(client, nullptr);
  auto getProbe = reinterpret_cast<TestClientProbeFn>(
      reinterpret_cast<void*>(GetProcAddressW(client, u"GetTestClientProbe")));
  ASSERT_NE(getProbe, nullptr);
  probe = getProbe();
  // The probe lives in the driver and may still hold the previous test's values.
  probe->reset();
}

void UsbTest::TearDown() {
  unplugAll();
  expectUnknownHandleCalls(0);
}

int UsbTest::plugFake() {
  const int id = ce::usb::plug(fake);
  plugged.push_back(id);
  // The probe's `funcs` and `device` may be used only after the attach, hence the wait.
  EXPECT_TRUE(ce::usb::waitIdle(20000));
  return id;
}

void UsbTest::unplugAll() {
  // A test that unplugs a device itself must clear `plugged`, or the id is unplugged twice.
  for (int id : plugged) ce::usb::unplug(id);
  plugged.clear();
}

void UsbTest::expectUnknownHandleCalls(int64_t count) {
  const int64_t now = ce::live::count("usb-unknown-handles");
  EXPECT_EQ(now - unknownHandles, count) << "calls refused for handles the stack does not know";
  // Moves the baseline even after a mismatch, so one failure isn't reported again later.
  unknownHandles = now;
}

}  // namespace usbtest
