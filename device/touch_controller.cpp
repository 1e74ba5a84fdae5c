#include "device/touch_controller.h"

#include <algorithm>
#include <numeric>

#include <ce/trace.h>

#include "device/command_language.h"
#include "device/linearization.h"
#include "device/raw_packet.h"
#include "reply_channel.h"

namespace ce::device {

using ce::usb::Packet;
using ce::usb::Setup;
using ce::usb::Status;

namespace {

constexpr size_t kReportQueueLimit = 64;

std::span<const uint16_t, kTableParameters> tableOf(const Parameters& parameters) {
  return std::span<const uint16_t, kTableParameters>(parameters.data(), kTableParameters);
}
constexpr ce::sched::WaitLabel kWaitLabel{"the pen"};

// Standard and HID class requests share numbers, for example 0x09 and 0x0B, so control must look
// at the type bits before bRequest means anything.
enum Request : uint8_t {
  kGetStatus = 0x00,
  kClearFeature = 0x01,
  kSetFeature = 0x03,
  kGetDescriptor = 0x06,
  kGetConfiguration = 0x08,
  kSetConfiguration = 0x09,
  kGetInterface = 0x0A,
  kSetInterface = 0x0B,
  kHidGetReport = 0x01,
  kHidSetReport = 0x09,
  kHidSetIdle = 0x0A,
  kHidSetProtocol = 0x0B,
};

}  // namespace

// Flash is loaded before construction, so a failed load yields null and no thread is started; an
// empty folder means zeroed parameters and no file.
std::shared_ptr<TouchController> TouchController::create(const ControllerConfig& config,
                                                         std::string& error) {
  Parameters flash{};
  if (!config.flashFolder.empty() &&
      !loadFlash(flashFile(config.flashFolder, config.vendor, config.product), flash, error))
    return nullptr;
  return std::make_shared<TouchController>(config, flash);
}

TouchController::TouchController(const ControllerConfig& config, const Parameters& flash)
    : config_(config),
      descriptors_(buildDescriptors(config.vendor, config.product, config.faults)),
      flashPath_(config.flashFolder.empty()
                     ? std::filesystem::path()
                     : flashFile(config.flashFolder, config.vendor, config.product)),
      parameters_(flash),
      table_(tableOf(parameters_)),
      replies_(std::make_unique<ReplyChannel>()),
      panel_(config.panel, config.screenWidth, config.screenHeight, config.seed),
      ackRandom_(static_cast<uint32_t>(config.seed * 2654435761u + 1)),
      thread_("touch controller", ce::sched::kHardwarePriority, [this] { run(); },
              {&wake_, [this] { return resume(); }}) {}

TouchController::~TouchController() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notifyAll();
  }
  // Joined without the lock, because run() must retake mutex_ to see stopping_ and leave its loop.
  thread_.join();
}

// ---- USB side ---------------------------------------------------------------------------

Status TouchController::control(const Setup& setup, std::vector<uint8_t>& data) {
  const uint8_t type = setup.bmRequestType & 0x60;
  if (type == 0x00) return standardRequest(setup, data);
  if (type != 0x20) return Status::stall;
  if (setup.bmRequestType == 0x21 && setup.bRequest == kHidSetReport) {
    command(data);
    return Status::ok;
  }
  if (setup.bmRequestType == 0xA1 && setup.bRequest == kHidGetReport) {
    std::lock_guard lock(mutex_);
    const ReplyReport reply = replies_->next(setup.wLength);
    data.assign(reply.begin(), reply.end());
    return Status::ok;
  }
  if (setup.bmRequestType == 0x21 &&
      (setup.bRequest == kHidSetIdle || setup.bRequest == kHidSetProtocol))
    return Status::ok;
  return Status::stall;
}

Status TouchController::standardRequest(const Setup& setup, std::vector<uint8_t>& data) {
  const bool in = (setup.bmRequestType & 0x80) != 0;
  switch (setup.bRequest) {
    case kGetDescriptor: {
      if (!in) return Status::stall;
      const std::vector<uint8_t>* source = nullptr;
      switch (setup.wValue >> 8) {
        case 0x01:
          source = &descriptors_.device;
          break;
        case 0x02:
          source = &descriptors_.configuration;
          break;
        case 0x21:
          source = &descriptors_.hid;
          break;
        case 0x22:
          source = &descriptors_.report;
          break;
        default:
          return Status::stall;
      }
      data = *source;
      return Status::ok;
    }
    case kSetConfiguration:
      return !in && setup.wValue <= 1 ? Status::ok : Status::stall;
    case kGetConfiguration:
      data = {1};
      return Status::ok;
    case kGetStatus:
      data = {0, 0};
      return Status::ok;
    case kGetInterface:
      data = {uint8_t(config_.faults.altSetting ? 1 : 0)};
      return Status::ok;
    case kSetFeature:
    case kClearFeature:
    case kSetInterface:
      return Status::ok;
    default:
      return Status::stall;
  }
}

void TouchController::command(std::span<const uint8_t> report) {
  std::lock_guard lock(mutex_);
  replies_->dropReply();  // a reply belongs to the last command received
  const auto parsed = parseCommandReport(report);
  if (!parsed) return;
  ReplyReport reply = ackReply();
  switch (parsed->verb) {
    case Verb::enterRaw:
    case Verb::leaveRaw:
      rawMode_ = parsed->verb == Verb::enterRaw;
      replies_->clearRaw();
      break;
    case Verb::pd:
      break;
    case Verb::pl:
      if (!flashPath_.empty()) {
        std::string error;
        if (!saveFlash(flashPath_, parameters_, error)) {
          ce::trace::emit("device", "flash not saved: " + error);
          return;
        }
      }
      break;
    case Verb::setParameter:
      parameters_[parsed->index] = parsed->value;
      if (parsed->index < kTableParameters) table_ = Linearization(tableOf(parameters_));
      break;
    case Verb::getParameter:
      reply = valueReply(parameters_[parsed->index]);
      break;
  }
  if (!answers(parsed->verb == Verb::enterRaw)) return;
  if (config_.replyTags)
    reply[11] = static_cast<uint8_t>(std::accumulate(report.begin(), report.end(), 0u));
  replies_->setReply(reply);
}

// With ackPercent = 30 the draws 0 to 29 answer and 30 to 99 stay silent; at 0 none answers. At
// 100 or more no number is drawn.
bool TouchController::answers(bool enterRaw) {
  const Faults& f = config_.faults;
  if (f.noAck || (f.noCrAck && enterRaw)) return false;
  if (f.ackPercent >= 100) return true;
  return static_cast<int>(ackRandom_() % 100) < f.ackPercent;
}

std::optional<Packet> TouchController::interruptIn(uint8_t address) {
  std::lock_guard lock(mutex_);
  if (address != kInterruptEndpoint || reports_.empty()) return std::nullopt;
  Packet packet = std::move(reports_.front());
  reports_.pop_front();
  return packet;
}

void TouchController::connected(ce::usb::Port* port) {
  std::lock_guard portLock(portMutex_);
  port_ = port;
  std::lock_guard lock(mutex_);
  reports_.clear();
}

// signalReport holds portMutex_ during its call, so once this returns the old port is no longer
// used.
void TouchController::disconnected() {
  std::lock_guard portLock(portMutex_);
  port_ = nullptr;
}

void TouchController::signalReport() {
  std::lock_guard portLock(portMutex_);
  if (port_) port_->interruptReady(kInterruptEndpoint);
}

uint16_t TouchController::parameter(uint8_t index) const {
  std::lock_guard lock(mutex_);
  return parameters_[index];
}

bool TouchController::rawMode() const {
  std::lock_guard lock(mutex_);
  return rawMode_;
}

// ---- the pen and the controller's own thread --------------------------------------------

void TouchController::penDown(int px, int py) {
  std::lock_guard lock(mutex_);
  penX_ = px;
  penY_ = py;
  // A repeated press without a lift only moves the pen; it starts neither a new noise stream nor
  // an extra sample.
  if (!penIsDown_) {
    pressPending_ = true;
    panel_.beginTouch();
  }
  penIsDown_ = true;
  wake_.notifyAll();
}

// No wake-up is needed: the next periodic sample reads the new position.
void TouchController::penMove(int px, int py) {
  std::lock_guard lock(mutex_);
  penX_ = px;
  penY_ = py;
}

// pressPending_ stays set when the pen lifts before the thread wakes, so a quick tap still gives a
// contact and then a lift.
void TouchController::penUp() {
  std::lock_guard lock(mutex_);
  if (!penIsDown_) return;
  penIsDown_ = false;
  liftPending_ = true;
  wake_.notifyAll();
}

void TouchController::sample(bool contact) {
  if (contact) lastReading_ = panel_.read(penX_, penY_);
  const RawReading reading = lastReading_;
  if (rawMode_) {
    replies_->pushRaw(encodeRawPacket(contact, reading.x, reading.y));
    return;
  }
  if (contact) {
    const ScreenPosition position = table_.screenPosition(reading.x, reading.y);
    lastX_ = reportCoordinate(position.u);
    lastY_ = reportCoordinate(position.v);
  }
  std::vector<uint8_t> report = {config_.faults.reportId, uint8_t(contact ? 1 : 0),
                                 uint8_t(lastX_ & 0xFF),  uint8_t(lastX_ >> 8),
                                 uint8_t(lastY_ & 0xFF),  uint8_t(lastY_ >> 8)};
  report.resize(static_cast<size_t>(std::clamp(config_.faults.reportLength, 0, 64)), 0);
  // Like the endpoint's buffer: a contact report the host has not fetched yet is replaced
  // by the newer one; a lift is never lost.
  if (contact && !reports_.empty() && reports_.back().data.size() > 1 && reports_.back().data[1])
    reports_.back().data = std::move(report);
  else
    reports_.push_back(Packet{Status::ok, std::move(report)});
  if (reports_.size() > kReportQueueLimit) reports_.pop_front();
}

bool TouchController::workDue(std::unique_lock<std::mutex>& lock) {
  const int64_t period = 1'000'000 / std::max(config_.faults.rateHz, 1);  // device us
  const int64_t now = ce::sched::nowUs();
  if (pressPending_) {
    pressPending_ = false;
    sample(true);
    nextReport_ = now + period;
  } else if (liftPending_) {
    liftPending_ = false;
    sample(false);
  } else if (penIsDown_ && now >= nextReport_) {
    sample(true);
    nextReport_ += period;
    if (nextReport_ <= now) nextReport_ = now + period;  // ticks missed while stalled are skipped
  } else {
    return false;
  }
  if (rawMode_) return true;
  lock.unlock();
  signalReport();
  lock.lock();
  return true;
}

int64_t TouchController::nextWake() const {
  return penIsDown_ ? nextReport_ : ce::sched::kForever;
}

void TouchController::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_)
    if (!workDue(lock)) wake_.waitUntil(lock, nextWake(), kWaitLabel);
}

// The timer is hardware: its wake-ups cost the host no thread switch of their own.
bool TouchController::resume() {
  std::unique_lock lock(mutex_);
  while (!stopping_)
    if (!workDue(lock) && wake_.park(lock, nextWake(), kWaitLabel)) return true;
  return false;
}

}  // namespace ce::device
