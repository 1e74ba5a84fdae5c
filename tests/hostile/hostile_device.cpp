/*
 * Plays the device side of USB from a drawn profile. Control requests split into descriptor reads,
 * SET_REPORT, which prepares the reply to a command, and GET_REPORT, which hands out that reply, a
 * garbled one or a failure; interrupt packets come from the script in order. mutex_ guards the
 * random draws, the pending reply, the configuration read count and the script position, while
 * portMutex_ guards only the port pointer. Draws are taken as requests arrive, so their order
 * decides which request gets which draw.
 */
#include "hostile_device.h"

#include <usbdi.h>

#include "utp_commands.h"

namespace hostile {
namespace {

using ce::usb::Status;

constexpr uint8_t kGetDescriptor = 0x06;
constexpr uint8_t kHidSetReport = 0x09;
constexpr uint8_t kHidGetReport = 0x01;

bool IsGetParameter(const std::vector<uint8_t>& command) {
  return command.size() >= 5 && command[0] == UTP_REPORT_ID_COMMAND && command[3] == 'G' &&
         command[4] == 'P';
}

}  // namespace

// Maps the seed to another engine seed, so a caller that also gives this number to RandomProfile
// does not get the same sequence here.
HostileDevice::HostileDevice(Profile profile, uint64_t seed)
    : profile_(std::move(profile)), random_(seed * 6364136223846793005u + 1442695040888963407u) {}

Status HostileDevice::control(const ce::usb::Setup& setup, std::vector<uint8_t>& data) {
  ++served_;
  std::lock_guard lock(mutex_);
  // Bits 5 and 6 hold the request type, zero for standard; 0x21 and 0xA1 both give 0x20, class.
  if ((setup.bmRequestType & 0x60) == 0) return standardRequest(setup, data);
  if (setup.bmRequestType == 0x21 && setup.bRequest == kHidSetReport) {
    // A failed command leaves pending_ alone, so the next GET_REPORT can still return the reply to
    // an earlier one.
    if (random_.percent(profile_.commandFailPercent))
      return random_.percent(50) ? Status::stall : Status::noResponse;
    remember(data);
    return Status::ok;
  }
  if (setup.bmRequestType == 0xA1 && setup.bRequest == kHidGetReport) return reply(data);
  return random_.percent(50) ? Status::ok : Status::stall;
}

Status HostileDevice::standardRequest(const ce::usb::Setup& setup, std::vector<uint8_t>& data) {
  if (setup.bRequest != kGetDescriptor) return random_.percent(90) ? Status::ok : Status::stall;
  if (random_.percent(profile_.descriptorFailPercent)) return Status::stall;
  switch (setup.wValue >> 8) {
    case USB_DEVICE_DESCRIPTOR_TYPE:
      data = profile_.deviceDescriptor;
      return Status::ok;
    case USB_CONFIGURATION_DESCRIPTOR_TYPE:
      // Only reads that got past the stall draw count, so the first successful read gets
      // `configuration`.
      data = configurationReads_++ == 0 ? profile_.configuration : profile_.configurationLater;
      return Status::ok;
    default:
      return Status::stall;
  }
}

void HostileDevice::remember(const std::vector<uint8_t>& command) {
  const uint8_t soh = UTP_SOH;
  if (IsGetParameter(command)) {
    BYTE digits[4];
    EncodeHexValue(static_cast<WORD>(random_.between(0, 0xFFFF)), digits);
    pending_ = {UTP_REPORT_ID_COMMAND,
                UTP_VALUE_PAYLOAD_SIZE,
                soh,
                digits[0],
                digits[1],
                digits[2],
                digits[3],
                UTP_CR};
  } else {
    pending_ = {UTP_REPORT_ID_COMMAND, UTP_ACK_PAYLOAD_SIZE, soh, '0', UTP_CR};
  }
  pending_.resize(UTP_REPLY_REPORT_SIZE, 0);
}

Status HostileDevice::reply(std::vector<uint8_t>& data) {
  const ReplyWeights& w = profile_.replies;
  switch (random_.weighted({w.proper, w.nearReply, w.randomBytes, w.stall, w.noResponse})) {
    case 0:
      // A proper reply can be read once; after that, or before any command, the report is all
      // zeros.
      data = pending_.empty() ? std::vector<uint8_t>(UTP_REPLY_REPORT_SIZE, 0) : pending_;
      pending_.clear();
      return Status::ok;
    case 1:
      // At least two bytes, so the report ID can be written over the first.
      data = random_.bytes(random_.between(2, UTP_REPLY_REPORT_SIZE));
      data[0] = UTP_REPORT_ID_COMMAND;
      return Status::ok;
    case 2:
      data = random_.bytes(random_.between(0, 16));
      return Status::ok;
    case 3:
      return Status::stall;
    default:
      return Status::noResponse;
  }
}

std::optional<ce::usb::Packet> HostileDevice::interruptIn(uint8_t address) {
  pulledAddress_ = address;
  std::lock_guard lock(mutex_);
  if (nextPacket_ >= profile_.interruptScript.size()) return std::nullopt;
  // An empty entry uses up its place in the script too, so the next pull moves on.
  std::optional<ce::usb::Packet> packet = profile_.interruptScript[nextPacket_++];
  if (packet) ++served_;
  return packet;
}

void HostileDevice::connected(ce::usb::Port* port) {
  std::lock_guard lock(portMutex_);
  port_ = port;
}

void HostileDevice::disconnected() {
  std::lock_guard lock(portMutex_);
  port_ = nullptr;
}

void HostileDevice::poke() {
  std::lock_guard lock(portMutex_);
  // Called with portMutex_ held, so disconnected() cannot clear the port halfway through.
  if (port_ != nullptr) port_->interruptReady(pulledAddress_.load());
}

}  // namespace hostile
