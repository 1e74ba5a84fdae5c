/*
 * Plays a program that uses the driver's stream while its device may vanish at any moment. run
 * waits until the stream opens, then lets step draw random calls from the seeded source; exchange
 * pairs a command with the read of its reply. Every request goes through call, which has Misanswer
 * judge the result and keeps the first wrong one in fault_. A false from call, exchange or step
 * means the device is gone, which ends the series without a fault.
 */
#include "hostile_client.h"

#include "utp_commands.h"
#include "utp_control_codes.h"

namespace hostile {
namespace {

using campaign::Bytes;
using campaign::IoResult;
using campaign::kBytesUntouched;

constexpr int kMaxSteps = 25;
// What an output byte must still hold if the driver did not write it.
constexpr BYTE kUntouched = 0xEE;

// Holds trivially when from is at or past the end of the buffer.
bool UntouchedFrom(const IoResult& r, size_t from) {
  for (size_t i = from; i < r.out.size(); ++i)
    if (r.out[i] != kUntouched) return false;
  return true;
}

// Does no bounds check, so callers first rule out an outLen below count.
bool AllZero(const IoResult& r, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (r.out[i] != 0) return false;
  return true;
}

// The driver's own refusal: failure with the count set to 0 and no error code. An unknown code is
// answered differently, see the default case below.
bool Refused(const IoResult& r) {
  return !r.ok && r.bytes == 0 && r.error == 0;
}

// What is wrong with the driver's answer to a call made while it is attached; empty if
// nothing.
std::string Misanswer(DWORD code, const Bytes& in, DWORD outLen, const IoResult& r) {
  // Called on the spot, so each case can return its verdict. In each, the sizes are tested first,
  // since r.out[0] exists only if there was room for it.
  const bool right = [&] {
    switch (code) {
      case UTP_CODE_SEND_COMMAND:
        if (in.empty() || in.size() > UTP_COMMAND_REPORT_MAX || outLen < 1) return Refused(r);
        return r.ok && r.bytes == 1 && r.out[0] == 1 && UntouchedFrom(r, 1);
      case UTP_CODE_READ_REPLY:
        if (outLen < 1) return Refused(r);
        // The reply is cut to the smaller of the caller's room and the payload limit. A count of 0
        // passes too, and then the whole buffer must be untouched.
        return r.ok && r.bytes <= std::min<DWORD>(outLen, UTP_REPLY_PAYLOAD_MAX) &&
               UntouchedFrom(r, r.bytes);
      case UTP_CODE_SET_ROTATION:
      case UTP_CODE_SET_REPORT_MODE:
      case UTP_CODE_SET_HID_MODE:
        if (in.empty() || outLen < 1) return Refused(r);
        return r.ok && r.bytes == 1 && r.out[0] == 1;
      case UTP_CODE_GET_ROTATION:
      case UTP_CODE_GET_REPORT_MODE:
        if (outLen < 1) return Refused(r);
        // Only the length is judged, since another client may have changed the setting meanwhile.
        return r.ok && r.bytes == 1;
      case UTP_CODE_GET_HID_MODE:
        if (outLen < 1) return Refused(r);
        return r.ok && r.bytes == 1 && r.out[0] <= 3;
      case UTP_CODE_GET_QUEUE_COUNT:  // nothing feeds the queue, nothing completes a capture
        if (outLen < 4) return Refused(r);
        return r.ok && r.bytes == 4 && AllZero(r, 4);
      case UTP_CODE_CLEAR_QUEUE:
        if (outLen < 1) return Refused(r);
        return r.ok && r.bytes == 1 && r.out[0] == 1;
      case UTP_CODE_GET_CAPTURED_POINT:
        if (outLen < 9) return Refused(r);
        return r.ok && r.bytes == 9 && AllZero(r, 9);
      case UTP_CODE_START_CAPTURE:
        // The size test guards in[1]. A second byte of 8 is accepted, 9 is refused; outLen plays
        // no part.
        if (in.size() < 2 || in[1] >= 9) return Refused(r);
        return r.ok && r.bytes == 0;
      case UTP_CODE_IS_CAPTURE_DONE:
        if (outLen < 1) return Refused(r);
        return r.ok && r.bytes == 1 && r.out[0] == 0;
      case UTP_CODE_RESERVED:
        return Refused(r);
      default:
        return !r.ok && r.error == ERROR_INVALID_PARAMETER && r.bytes == kBytesUntouched;
    }
  }();
  if (right) return "";
  std::string text = "code " + std::to_string(code) + " in " + std::to_string(in.size()) + " out " +
                     std::to_string(outLen) + ": ok=" + std::to_string(r.ok) +
                     " bytes=" + std::to_string(r.bytes) + " error=" + std::to_string(r.error);
  return text;
}

}  // namespace

HostileClient::HostileClient(uint64_t seed, std::atomic<int>& exchanges)
    : random_(seed), exchanges_(exchanges) {}

void HostileClient::run(const std::atomic<bool>& stop) {
  while (!stream_.open()) {
    // Between the stream device's appearance and the end of its activation, and between
    // the instance's end and the device's, the driver has no open context to give.
    if (stream_.openError() != ERROR_DEV_NOT_EXIST && stream_.openError() != ERROR_GEN_FAILURE) {
      fault_ = "CreateFileW failed with " + std::to_string(stream_.openError());
      return;
    }
    // Looked at only after a failed open; if the open succeeds after stop is set, the loop below
    // makes no steps.
    if (stop) return;
    Sleep(1);
  }
  // Set only once the stream is open and cleared after it is closed, so a client still waiting to
  // open does not count as busy.
  busy_ = true;
  const int steps = random_.between(0, kMaxSteps);
  for (int i = 0; i < steps && !stop && fault_.empty(); ++i)
    if (!step()) break;
  stream_.close();
  busy_ = false;
}

bool HostileClient::call(DWORD code, const Bytes& in, DWORD outLen) {
  ++calls_;
  const IoResult r = stream_.call(code, in, outLen);
  // This error with the count untouched is the unplugged device, not a wrong answer. With a
  // changed count it goes on to Misanswer, where no case accepts it.
  if (!r.ok && r.error == ERROR_DEV_NOT_EXIST && r.bytes == kBytesUntouched) return false;
  // Only the first fault is kept. The result is still true; run's loop condition ends the series.
  if (fault_.empty()) fault_ = Misanswer(code, in, outLen, r);
  return true;
}

bool HostileClient::exchange(const Bytes& command) {
  if (!call(UTP_CODE_SEND_COMMAND, command, 1)) return false;
  // The pause is sometimes left out or 0, so the read may come before the reply does.
  if (random_.percent(70)) Sleep(random_.oneOf<DWORD>({0, 10, 50}));
  // One time in five the room is drawn from 0 to 16, which includes the 0 that must be refused.
  const DWORD capacity = random_.percent(80) ? 10 : static_cast<DWORD>(random_.between(0, 16));
  if (!call(UTP_CODE_READ_REPLY, {}, capacity)) return false;
  ++exchanges_;
  return true;
}

// The weights add up to 100, so they read as percentages; the seventh lands in the default case.
bool HostileClient::step() {
  switch (random_.weighted({30, 20, 10, 10, 15, 10, 5})) {
    case 0:
      return exchange(campaign::GetParameterCommand(random_.byte()));
    case 1:
      return exchange(campaign::SetParameterCommand(random_.byte(),
                                                    static_cast<WORD>(random_.between(0, 0xFFFF))));
    case 2:  // any bytes, of any length the caller may hand over
      // Empty commands and a room of 0 are among the draws, so refusals are exercised as well as
      // sends.
      return call(UTP_CODE_SEND_COMMAND, random_.bytes(random_.between(0, 17)),
                  static_cast<DWORD>(random_.between(0, 2)));
    case 3:
      return call(UTP_CODE_READ_REPLY, {}, static_cast<DWORD>(random_.between(0, 16)));
    case 4:
      return call(random_.oneOf<DWORD>(
                      {UTP_CODE_SET_ROTATION, UTP_CODE_SET_REPORT_MODE, UTP_CODE_SET_HID_MODE}),
                  random_.bytes(random_.between(0, 2)), static_cast<DWORD>(random_.between(0, 2)));
    case 5:  // the getters, the pending queue and the point capture
      // Every code gets the same two input bytes, but only the start of a capture has its second
      // one checked: 9 and 10 must be refused. The room of 0 to 10 falls on both sides of the 4
      // and 9 bytes that the queue count and the captured point need.
      return call(random_.oneOf<DWORD>(
                      {UTP_CODE_RESERVED, UTP_CODE_GET_ROTATION, UTP_CODE_GET_REPORT_MODE,
                       UTP_CODE_GET_QUEUE_COUNT, UTP_CODE_CLEAR_QUEUE, UTP_CODE_GET_CAPTURED_POINT,
                       UTP_CODE_START_CAPTURE, UTP_CODE_IS_CAPTURE_DONE, UTP_CODE_GET_HID_MODE}),
                  {random_.byte(), static_cast<BYTE>(random_.between(0, 10))},
                  static_cast<DWORD>(random_.between(0, 10)));
    default:
      return call(random_.oneOf<DWORD>({0, 2, 5, 21, 24, 26, 1000}), random_.bytes(2), 4);
  }
}

}  // namespace hostile
