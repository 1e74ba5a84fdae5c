/*
 * Repeats one client's round of set, get and setting change until it is stopped or a fault is
 * recorded. A step returns false only when the device is gone; the stream is then closed and
 * reopened, and the round starts over. Other failures go to fault_, which the loop checks before
 * the next round.
 */
#include "stress_client.h"

#include "utp_commands.h"
#include "utp_control_codes.h"

namespace stress {
namespace {

constexpr DWORD kReplyWaitMs = 50;  // the client's pause between command and read

// Unplugging is expected during the run, so this one error is kept apart from those that count as
// faults.
bool Gone(const campaign::IoResult& r) {
  return !r.ok && r.error == ERROR_DEV_NOT_EXIST;
}

}  // namespace

void StressClient::run(const std::atomic<bool>& stop) {
  while (!stop && fault_.empty()) {
    if (!stream_.open()) {
      Sleep(1);
      continue;
    }
    // The set goes first, so that the get has a value of this client's own to compare with.
    if (exchange(false) && exchange(true) && changeSetting()) continue;
    stream_.close();
  }
  stream_.close();
}

bool StressClient::exchange(bool get) {
  const campaign::IoResult sent =
      stream_.call(UTP_CODE_SEND_COMMAND, get ? plan_.getCommand : plan_.setCommand, 1);
  if (Gone(sent)) return false;
  if (!sent.ok || sent.bytes != 1 || sent.out[0] != 1) fail("code 13 refused");
  Sleep(kReplyWaitMs);
  const campaign::IoResult reply = stream_.call(UTP_CODE_READ_REPLY, {}, UTP_REPLY_PAYLOAD_MAX);
  if (Gone(reply)) return false;
  judge(get, reply);
  return true;
}

void StressClient::judge(bool get, const campaign::IoResult& reply) {
  if (!reply.ok) return fail("code 14 failed");
  // An empty reply is counted but is no fault; it has no tag to check.
  if (reply.bytes == 0) {
    ++emptyReplies_;
    return;
  }
  if (reply.bytes != UTP_REPLY_PAYLOAD_MAX)
    return fail("a reply of " + std::to_string(reply.bytes) + " bytes");
  const uint8_t expected = get ? plan_.getTag : plan_.setTag;
  // The tag is the payload's last byte. It is compared before the content, so a reply to another
  // command is reported as such.
  const uint8_t tag = reply.out[UTP_REPLY_PAYLOAD_MAX - 1];
  if (tag != expected)
    return fail("read the reply tagged " + std::to_string(tag) + " after its own " +
                (get ? "GP" : "SP") + " (tag " + std::to_string(expected) + ")");
  ++checkedReplies_;
  WORD value = 0;
  if (!get) {
    if (!IsAcknowledgement(reply.out.data(), reply.bytes)) return fail("SP not acknowledged");
    // Until the first acknowledgement a get may return any value. The flag is never reset, so the
    // comparison also holds across replugs.
    valueSet_ = true;
  } else if (!IsValueReply(reply.out.data(), reply.bytes, &value)) {
    fail("GP answered without a value");
  } else if (valueSet_ && value != plan_.value) {
    fail("GP answered " + std::to_string(value) + ", not its own " + std::to_string(plan_.value));
  }
}

bool StressClient::changeSetting() {
  static const DWORD kCodes[] = {UTP_CODE_SET_ROTATION, UTP_CODE_SET_REPORT_MODE,
                                 UTP_CODE_SET_HID_MODE};
  const DWORD code = kCodes[settingTurn_ % 3];
  // Neighbouring clients send different values on the same turn: client 2 at turn 3 sends the
  // rotation code with (2 + 3) % 4 = 1. The turn advances even if the device is gone.
  const BYTE value = static_cast<BYTE>((number_ + settingTurn_++) % 4);
  const campaign::IoResult r = stream_.call(code, {value}, 1);
  if (Gone(r)) return false;
  ++settingCalls_;
  if (!r.ok || r.bytes != 1 || r.out[0] != 1) fail("setting code " + std::to_string(code));
  return true;
}

// Keeps the first fault only; later ones in the same round may just follow from it.
void StressClient::fail(const std::string& what) {
  if (fault_.empty()) fault_ = "client " + std::to_string(number_) + ": " + what;
}

}  // namespace stress
