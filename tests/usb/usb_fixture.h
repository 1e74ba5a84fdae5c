// What the stack's tests share: a scripted device model, the test client driver registered
// through USBD.DLL, completion routines that tests can wait for.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <ce/scheduler.h>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <ce/usb_host.h>
#include <usbdi.h>
#include <windows.h>

#include "test_client.h"

namespace usbtest {

constexpr uint32_t kBoundMs = 20000;  // device time; only a fault reaches it

// The descriptors of a HID device 7643/1 with one interrupt IN endpoint 0x81.
std::vector<uint8_t> deviceDescriptor(uint16_t vendor = 7643, uint16_t product = 1);
std::vector<uint8_t> hidConfiguration(uint16_t maxPacket = 8);

class FakeDevice : public ce::usb::Device {
 public:
  struct Request {
    ce::usb::Setup setup;
    std::vector<uint8_t> data;
  };

  std::vector<uint8_t> device = deviceDescriptor();
  std::vector<uint8_t> configuration = hidConfiguration();
  bool refuse = false;

  ce::usb::Status control(const ce::usb::Setup& setup, std::vector<uint8_t>& data) override;
  std::optional<ce::usb::Packet> interruptIn(uint8_t address) override;
  void connected(ce::usb::Port* port) override;
  void disconnected() override;
  bool refusesTransfers() const override { return refuse; }

  // What an IN request other than GET_DESCRIPTOR answers.
  void answer(std::vector<uint8_t> data, ce::usb::Status status = ce::usb::Status::ok);
  // Queue an interrupt packet on 0x81 and tell the stack.
  void send(std::vector<uint8_t> data, ce::usb::Status status = ce::usb::Status::ok);
  // Queue several and tell the stack once, as a model that fills its buffer before it tells.
  void sendAtOnce(std::vector<std::vector<uint8_t>> packets,
                  ce::usb::Status status = ce::usb::Status::ok);
  std::vector<Request> requests();

 private:
  std::mutex mutex_;
  std::vector<Request> requests_;
  std::vector<uint8_t> answer_;
  ce::usb::Status answerStatus_ = ce::usb::Status::ok;
  std::deque<ce::usb::Packet> packets_;
  ce::usb::Port* port_ = nullptr;
};

// A completion routine's parameter: counts its calls and the thread they ran on.
struct Completion {
  std::mutex mutex;
  ce::sched::Condition changed;
  int calls = 0;
  std::thread::id thread;
  bool wait(int count = 1);
};
DWORD onComplete(LPVOID param);

class UsbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Plug the fake and wait until the client was attached.
  int plugFake();
  void unplugAll();
  // The stack refused exactly `count` calls for handles it does not know since SetUp or
  // the last call of this; TearDown expects none after that.
  void expectUnknownHandleCalls(int64_t count);

  LPCUSB_FUNCS funcs() const { return probe->funcs; }
  USB_HANDLE device() const { return probe->device; }

  std::shared_ptr<FakeDevice> fake = std::make_shared<FakeDevice>();
  TestClientProbe* probe = nullptr;
  std::vector<int> plugged;
  int64_t unknownHandles = 0;  // the stack's count when last checked
};

}  // namespace usbtest
