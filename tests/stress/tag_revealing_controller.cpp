/*
 * Forwards a control transfer first, then patches a successful command reply in the caller's
 * buffer.
 */
#include "tag_revealing_controller.h"

#include <numeric>

#include "utp_reports.h"

namespace stress {

uint8_t ReplyTag(const std::vector<uint8_t>& command) {
  // The cast keeps the low byte: 0xFF + 0x02 = 0x101 gives 0x01.
  return static_cast<uint8_t>(std::accumulate(command.begin(), command.end(), 0u));
}

ce::usb::Status TagRevealingController::control(const ce::usb::Setup& setup,
                                                std::vector<uint8_t>& data) {
  const ce::usb::Status status = controller_->control(setup, data);
  // The size is tested before data[0] is read, so an empty buffer is not indexed.
  const bool reply = setup.bmRequestType == 0xA1 && status == ce::usb::Status::ok &&
                     data.size() == UTP_REPLY_REPORT_SIZE && data[0] == UTP_REPORT_ID_COMMAND;
  if (reply) data[1] = UTP_REPLY_PAYLOAD_MAX;
  return status;
}

}  // namespace stress
