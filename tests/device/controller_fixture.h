// Talking to a controller the way the stack does: control requests on the default pipe,
// interrupt packets pulled after the controller says one is ready.
#pragma once
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <vector>

#include <device/touch_controller.h>

namespace devicetest {

using Bytes = std::vector<uint8_t>;

// HID SET_REPORT with these bytes; HID GET_REPORT of 12 bytes.
void sendCommand(ce::device::TouchController& controller, const Bytes& report);
Bytes readReply(ce::device::TouchController& controller);
// A CommandReport around a payload of SOH, the text and CR.
Bytes commandReport(const std::string& text);

// Counts the controller's "ready" calls so a test can wait for packets.
class CountingPort : public ce::usb::Port {
 public:
  void interruptReady(uint8_t address) override;
  bool waitFor(int count);  // bounded
  int count();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

// A temporary folder removed at the end of the test.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

ce::device::ControllerConfig idealConfig();

}  // namespace devicetest
