// The virtual controller in its reply-tagging mode, with the tag brought within a client's
// reach: the controller puts the tag in byte 11 of each ReplyReport but gives the reply's
// true length (3 or 6), so the driver would hand the tag to nobody. This model passes
// everything through and only raises the length byte of every reply to the full 10
// payload bytes; the acknowledgement and value rules ignore the bytes past their own.
#pragma once
#include <ce/usb_host.h>
#include <device/touch_controller.h>

#include <memory>

namespace stress {

// The tag a reply to `command` carries: the sum of the CommandReport's bytes.
uint8_t ReplyTag(const std::vector<uint8_t>& command);

class TagRevealingController final : public ce::usb::Device {
 public:
  explicit TagRevealingController(std::shared_ptr<ce::device::TouchController> controller)
      : controller_(std::move(controller)) {}

  ce::usb::Status control(const ce::usb::Setup& setup, std::vector<uint8_t>& data) override;
  std::optional<ce::usb::Packet> interruptIn(uint8_t address) override {
    return controller_->interruptIn(address);
  }
  void connected(ce::usb::Port* port) override { controller_->connected(port); }
  void disconnected() override { controller_->disconnected(); }

  ce::device::TouchController& controller() { return *controller_; }

 private:
  const std::shared_ptr<ce::device::TouchController> controller_;
};

}  // namespace stress
