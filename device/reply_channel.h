// What GET_REPORT answers: the reply to the last command while one waits (it is consumed
// by the read that fetches it), else in raw mode the queued raw bytes, up to 10 a report,
// else nothing (byte 0 = 0). Raw bytes are bounded: beyond kRawLimit the oldest packets go.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "device/command_language.h"

namespace ce::device {

class ReplyChannel {
 public:
  static constexpr size_t kRawLimit = 256;

  void setReply(const ReplyReport& reply) { reply_ = reply; }
  void dropReply() { reply_.reset(); }
  void pushRaw(std::span<const uint8_t> packet);
  void clearRaw() { raw_.clear(); }
  // The next ReplyReport for a GET_REPORT of `length` bytes.
  ReplyReport next(uint16_t length);

 private:
  std::optional<ReplyReport> reply_;
  std::deque<uint8_t> raw_;
};

}  // namespace ce::device
