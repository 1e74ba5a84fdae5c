#include "command_client.h"

#include <string.h>

#include "utp_commands.h"
#include "utp_control_codes.h"

namespace {

const DWORD kMaxPayload = 12;
const int kAttempts = 4;

enum ReplyTest { replyAcknowledgement, replyValue };

// The capacity must not exceed UTP_REPLY_PAYLOAD_MAX, the size of the buffer RunExchange reads
// into.
struct Exchange {
  DWORD waitMs;    // between send and read
  DWORD capacity;  // of the code-14 read
  ReplyTest test;
};

const Exchange kCrExchange = {50, 3, replyAcknowledgement};
const Exchange kPdExchange = {0, 10, replyAcknowledgement};
const Exchange kPlExchange = {200, 10, replyAcknowledgement};
const Exchange kSetExchange = {50, 10, replyAcknowledgement};
const Exchange kGetExchange = {50, 10, replyValue};

// A control call on DeviceHandle failed: its driver has gone.
bool DeviceLost = false;

bool DeviceOpen() {
  return DeviceHandle != INVALID_HANDLE_VALUE;
}

// Send, clear, wait, read one reply, test; on failure the whole exchange is repeated, the
// command included. A value is stored into *value only when its reply passed the test.
bool RunExchange(const CommandReport& command, const Exchange& exchange, WORD* value) {
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    SendCommandPayload(command.payload, command.length);
    BYTE reply[UTP_REPLY_PAYLOAD_MAX] = {};
    if (exchange.waitMs != 0) Sleep(exchange.waitMs);
    if (!DeviceOpen()) continue;
    DWORD n = ReadReplyPayload(reply, exchange.capacity);
    bool passed = exchange.test == replyAcknowledgement ? IsAcknowledgement(reply, n)
                                                        : IsValueReply(reply, n, value);
    if (passed) return true;
  }
  return false;
}

bool RunCommand(const char* letters, const Exchange& exchange) {
  CommandReport command;
  BuildCommandReport(command, letters, NULL, 0);
  return RunExchange(command, exchange, NULL);
}

}  // namespace

HANDLE DeviceHandle = INVALID_HANDLE_VALUE;

BOOL OpenDevice() {
  HANDLE device =
      CreateFileW(TEXT("UTP1:"), 0, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (device == INVALID_HANDLE_VALUE || device == NULL) return FALSE;
  DeviceHandle = device;
  DeviceLost = false;
  return TRUE;
}

void CloseDevice() {
  if (DeviceHandle != INVALID_HANDLE_VALUE) CloseHandle(DeviceHandle);
  DeviceHandle = INVALID_HANDLE_VALUE;
  DeviceLost = false;
}

void ReopenLostDevice() {
  // A handle can be open and yet useless once its driver has gone, hence both tests. If opening
  // fails below, the handle stays invalid and the next call tries again.
  if (DeviceOpen() && !DeviceLost) return;
  CloseDevice();
  OpenDevice();
}

BOOL SendCommandPayload(const BYTE* payload, DWORD length) {
  if (length > kMaxPayload) return FALSE;
  CommandReport report = {};
  report.reportId = UTP_REPORT_ID_COMMAND;
  report.length = static_cast<BYTE>(length);
  if (length != 0) memcpy(report.payload, payload, length);
  if (!DeviceOpen()) return FALSE;
  BYTE written = 0;
  DWORD returned = 0;
  BOOL sent = DeviceIoControl(DeviceHandle, UTP_CODE_SEND_COMMAND, &report, length + 2, &written,
                              sizeof written, &returned, NULL);
  if (!sent) DeviceLost = true;
  return sent;
}

DWORD ReadReplyPayload(BYTE* buffer, DWORD capacity) {
  if (!DeviceOpen()) return 0;
  DWORD returned = 0;
  if (!DeviceIoControl(DeviceHandle, UTP_CODE_READ_REPLY, NULL, 0, buffer, capacity, &returned,
                       NULL)) {
    DeviceLost = true;
    return 0;
  }
  // Never report more bytes than the buffer holds, whatever the driver claims.
  return returned > capacity ? capacity : returned;
}

BOOL SetCrMode(BOOL enter) {
  return RunCommand(enter ? UTP_COMMAND_CR : UTP_COMMAND_R, kCrExchange);
}

BOOL SendPdCommand() {
  return RunCommand(UTP_COMMAND_PD, kPdExchange);
}

BOOL SendPlCommand() {
  return RunCommand(UTP_COMMAND_PL, kPlExchange);
}

BOOL SetParameter(BYTE index, WORD value) {
  CommandReport command;
  BuildSetParameterReport(command, index, value);
  return RunExchange(command, kSetExchange, NULL);
}

BOOL GetParameter(BYTE index, WORD& value) {
  CommandReport command;
  BuildGetParameterReport(command, index);
  return RunExchange(command, kGetExchange, &value);
}

LONG ParseHexDigits(const BYTE* characters, int count) {
  return DecodeHexDigits(characters, count);
}
