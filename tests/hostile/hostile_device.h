// A controller that follows its Profile: the USB device model of the hostile campaign.
#pragma once
#include <ce/usb_host.h>

#include <atomic>
#include <mutex>

#include "hostile_profile.h"
#include "random_source.h"

namespace hostile {

class HostileDevice final : public ce::usb::Device {
 public:
  HostileDevice(Profile profile, uint64_t seed);

  ce::usb::Status control(const ce::usb::Setup& setup, std::vector<uint8_t>& data) override;
  std::optional<ce::usb::Packet> interruptIn(uint8_t address) override;
  void connected(ce::usb::Port* port) override;
  void disconnected() override;
  bool refusesTransfers() const override { return profile_.refusesTransfers; }

  // Tells the stack a packet is ready, so a pause in the interrupt script ends.
  void poke();
  // Control requests answered and interrupt packets handed out so far.
  int served() const { return served_.load(); }

 private:
  ce::usb::Status standardRequest(const ce::usb::Setup& setup, std::vector<uint8_t>& data);
  ce::usb::Status reply(std::vector<uint8_t>& data);
  void remember(const std::vector<uint8_t>& command);

  const Profile profile_;
  std::atomic<int> served_{0};

  std::mutex mutex_;
  RandomSource random_;
  int configurationReads_ = 0;
  std::vector<uint8_t> pending_;  // reply to the last command, until read
  size_t nextPacket_ = 0;
  std::atomic<uint8_t> pulledAddress_{0x81};  // the endpoint the stack last pulled

  std::mutex portMutex_;
  ce::usb::Port* port_ = nullptr;
};

}  // namespace hostile
