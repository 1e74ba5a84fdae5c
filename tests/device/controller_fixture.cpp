/*
 * Gives the device tests a host's view of a controller. Commands and replies travel as control
 * requests, while CollectingPort pulls interrupt packets into a list that a waiting test searches
 * for a lift. The port's mutex guards both the controller pointer and the list.
 */
#include "controller_fixture.h"

#include <unistd.h>

#include <atomic>

namespace devicetest {

void sendCommand(ce::device::TouchController& controller, const Bytes& report) {
  // Works on a copy because control takes the same argument as its output buffer when reading.
  Bytes data = report;
  const ce::usb::Setup setup{0x21, 0x09, 0, 0, static_cast<uint16_t>(report.size())};
  EXPECT_EQ(controller.control(setup, data), ce::usb::Status::ok);
}

Bytes readReply(ce::device::TouchController& controller) {
  Bytes data;
  const ce::usb::Setup setup{0xA1, 0x01, 0, 0, 12};
  EXPECT_EQ(controller.control(setup, data), ce::usb::Status::ok);
  return data;
}

Bytes commandReport(const std::string& text) {
  // Four bytes surround the text: ID, length, SOH and CR. "GP38" gives 8 bytes with a length byte
  // of 6.
  Bytes report(text.size() + 4);
  report[0] = 0x01;
  report[1] = static_cast<uint8_t>(text.size() + 2);
  report[2] = 0x01;
  for (size_t i = 0; i < text.size(); ++i) report[3 + i] = static_cast<uint8_t>(text[i]);
  report.back() = 0x0D;
  return report;
}

void CollectingPort::attach(ce::device::TouchController* controller) {
  std::lock_guard lock(mutex_);
  controller_ = controller;
  reports_.clear();
}

void CollectingPort::interruptReady(uint8_t address) {
  std::lock_guard lock(mutex_);
  // Drains until no packet is left; with no controller attached the loop is skipped.
  while (controller_) {
    auto packet = controller_->interruptIn(address);
    if (!packet) break;
    reports_.push_back(packet->data);
  }
  changed_.notifyAll();
}

std::vector<Bytes> CollectingPort::reportsUntilLift() {
  std::unique_lock lock(mutex_);
  // Runs with mutex_ held and copies the reports, leaving the list intact.
  const auto lift = [&] {
    for (size_t i = 0; i < reports_.size(); ++i)
      if (reports_[i].size() > 1 && reports_[i][1] == 0)
        return std::vector<Bytes>(reports_.begin(), reports_.begin() + long(i) + 1);
    return std::vector<Bytes>();
  };
  std::vector<Bytes> found;
  // The predicate stores its result in found, which stays empty on a timeout.
  changed_.waitFor(lock, 20000, {"a lift report"}, [&] { return !(found = lift()).empty(); });
  EXPECT_FALSE(found.empty()) << "no lift report";
  return found;
}

TempFolder::TempFolder() {
  static std::atomic<int> serial{0};
  // The process ID separates parallel runs, the counter separates folders within one.
  path_ = std::filesystem::temp_directory_path() /
          ("device-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ce::device::ControllerConfig idealConfig() {
  ce::device::ControllerConfig config;
  config.panel = *ce::device::panelProfile("ideal");
  return config;
}

}  // namespace devicetest
