// Talking to a controller the way the stack does: control requests on the default pipe,
// interrupt packets pulled after the controller says one is ready.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include <ce/scheduler.h>
#include <device/touch_controller.h>

namespace devicetest {

using Bytes = std::vector<uint8_t>;

// HID SET_REPORT with these bytes; HID GET_REPORT of 12 bytes.
void sendCommand(ce::device::TouchController& controller, const Bytes& report);
Bytes readReply(ce::device::TouchController& controller);
// A CommandReport around a payload of SOH, the text and CR.
Bytes commandReport(const std::string& text);

// Fetches every packet as soon as the controller says one is ready, as the stack does
// while a transfer is pending.
class CollectingPort : public ce::usb::Port {
 public:
  void attach(ce::device::TouchController* controller);
  void interruptReady(uint8_t address) override;
  // Every report up to and including the first without contact (waits at most 20 s of
  // device time).
  std::vector<Bytes> reportsUntilLift();

 private:
  std::mutex mutex_;
  ce::sched::Condition changed_;
  ce::device::TouchController* controller_ = nullptr;
  std::vector<Bytes> reports_;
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
