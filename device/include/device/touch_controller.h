// The virtual touch controller: a USB device model for the host stack. It answers the
// enumeration, carries the command language on HID SET_REPORT/GET_REPORT, keeps 256
// parameters and its flash, and while the pen is down sends a touch report every 10 ms of
// device time (normal mode) or queues raw packets for the replies (raw mode, "CR" to "R").
//
// Reply tagging (off by default, for stress tests): byte 11 of every command's ReplyReport
// carries the sum of that CommandReport's bytes modulo 256, so a capture or trace shows
// which command a reply belongs to.
#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <string>

#include <ce/scheduler.h>
#include <ce/usb_host.h>

#include "device/descriptors.h"
#include "device/faults.h"
#include "device/flash.h"
#include "device/linearization.h"
#include "device/panel_model.h"

namespace ce::device {

class ReplyChannel;

struct ControllerConfig {
  uint16_t vendor = 7643;
  uint16_t product = 1;
  Faults faults;
  PanelProfile panel;
  int screenWidth = 640;
  int screenHeight = 480;
  std::filesystem::path flashFolder;  // empty: the flash is not kept
  uint64_t seed = 1;                  // panel noise and flaky acknowledgements
  bool replyTags = false;
};

class TouchController final : public ce::usb::Device {
 public:
  // Restores the flash from the folder; a malformed flash file refuses the controller
  // (null, `error` names the file and line) and is left untouched.
  static std::shared_ptr<TouchController> create(const ControllerConfig& config,
                                                 std::string& error);
  explicit TouchController(const ControllerConfig& config, const Parameters& flash);
  ~TouchController() override;

  ce::usb::Status control(const ce::usb::Setup& setup, std::vector<uint8_t>& data) override;
  std::optional<ce::usb::Packet> interruptIn(uint8_t address) override;
  void connected(ce::usb::Port* port) override;
  void disconnected() override;
  bool refusesTransfers() const override { return config_.faults.noTransfer; }

  // The pen, in screen pixels; thread-safe.
  void penDown(int px, int py);
  void penMove(int px, int py);
  void penUp();

  uint16_t parameter(uint8_t index) const;
  bool rawMode() const;

 private:
  ce::usb::Status standardRequest(const ce::usb::Setup& setup, std::vector<uint8_t>& data);
  void command(std::span<const uint8_t> report);
  bool answers(bool enterRaw);
  // The report timer's loop, on its own thread; resume() goes on from its wait in place.
  void run();
  bool resume();
  // Under mutex_: a press, a lift or a report of the stream, if one is due now (false:
  // nothing until nextWake()).
  bool workDue(std::unique_lock<std::mutex>& lock);
  int64_t nextWake() const;
  void sample(bool contact);  // under mutex_
  void signalReport();

  const ControllerConfig config_;
  const Descriptors descriptors_;
  const std::filesystem::path flashPath_;

  mutable std::mutex mutex_;
  Parameters parameters_;
  Linearization table_;  // of parameters_, made again when the host writes one of its entries
  bool rawMode_ = false;
  std::unique_ptr<ReplyChannel> replies_;
  std::deque<ce::usb::Packet> reports_;
  PanelModel panel_;
  std::mt19937 ackRandom_;
  RawReading lastReading_;
  uint16_t lastX_ = 0, lastY_ = 0;

  bool penIsDown_ = false;
  bool pressPending_ = false;  // a press not yet sampled
  bool liftPending_ = false;
  int64_t nextReport_ = 0;  // device us of the stream's next report while the pen is down
  int penX_ = 0, penY_ = 0;
  bool stopping_ = false;
  ce::sched::Condition wake_;

  std::mutex portMutex_;  // held while the port is called, so unplug can take it back
  ce::usb::Port* port_ = nullptr;
  ce::sched::ServiceThread thread_;  // the report timer; last, it starts when all is there
};

}  // namespace ce::device
