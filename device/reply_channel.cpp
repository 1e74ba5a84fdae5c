#include "reply_channel.h"

#include <algorithm>
#include <vector>

namespace ce::device {

void ReplyChannel::pushRaw(std::span<const uint8_t> packet) {
  raw_.insert(raw_.end(), packet.begin(), packet.end());
  if (raw_.size() <= kRawLimit) return;
  // Drop the oldest bytes, then up to the next sync byte so the stream starts on a packet.
  raw_.erase(raw_.begin(), raw_.begin() + static_cast<long>(raw_.size() - kRawLimit));
  while (!raw_.empty() && !(raw_.front() & 0x80)) raw_.pop_front();
}

ReplyReport ReplyChannel::next(uint16_t length) {
  if (reply_) {
    const ReplyReport reply = *reply_;
    reply_.reset();
    return reply;
  }
  const size_t room = length > 2 ? std::min<size_t>(length - 2, 10) : 0;
  const size_t n = std::min(raw_.size(), room);
  if (n == 0) return ReplyReport{};
  std::vector<uint8_t> payload(raw_.begin(), raw_.begin() + static_cast<long>(n));
  raw_.erase(raw_.begin(), raw_.begin() + static_cast<long>(n));
  return payloadReply(payload);
}

}  // namespace ce::device
