// The controller's command language: payload SOH, command letters, upper-case hex
// arguments, CR. Parameter indices, argument encoding and the reply tests live here so
// that the driver and the utility cannot disagree on a byte.
#pragma once
#include "utp_reports.h"

#define UTP_SOH 0x01
#define UTP_CR 0x0D

#define UTP_COMMAND_CR "CR"
#define UTP_COMMAND_R "R"
#define UTP_COMMAND_PD "PD"
#define UTP_COMMAND_PL "PL"
#define UTP_COMMAND_SP "SP"
#define UTP_COMMAND_GP "GP"

#define UTP_PARAM_LINEARIZATION_FIRST 0x00
#define UTP_PARAM_LINEARIZATION_LAST 0x31
#define UTP_PARAM_REPORT_MODE 0x33
#define UTP_PARAM_ENABLE_RIGHT 0x38
#define UTP_PARAM_ROTATION 0x43
#define UTP_PARAM_HID_MODE 0x45

// Complete report lengths of the fixed-size commands.
#define UTP_SET_PARAMETER_REPORT_SIZE 12
#define UTP_GET_PARAMETER_REPORT_SIZE 8

// Payload lengths of the replies.
#define UTP_ACK_PAYLOAD_SIZE 3
#define UTP_VALUE_PAYLOAD_SIZE 6

#ifndef RC_INVOKED
#include <windows.h>

// An index as "%02X" gives it: exactly two upper-case digits.
inline void EncodeHexIndex(BYTE index, BYTE digits[2]) {
  static const char hex[] = "0123456789ABCDEF";
  digits[0] = static_cast<BYTE>(hex[index >> 4]);
  digits[1] = static_cast<BYTE>(hex[index & 0x0F]);
}

// A value as "%04X" gives it: exactly four upper-case digits.
inline void EncodeHexValue(WORD value, BYTE digits[4]) {
  static const char hex[] = "0123456789ABCDEF";
  for (int i = 0; i < 4; ++i) digits[i] = static_cast<BYTE>(hex[(value >> (12 - 4 * i)) & 0x0F]);
}

// Reads digits most significant first: 0-9, a-f and A-F count, any other character is
// skipped and leaves the value as it was.
inline LONG DecodeHexDigits(const BYTE* chars, int count) {
  LONG value = 0;
  for (int i = 0; i < count; ++i) {
    const BYTE c = chars[i];
    if (c >= '0' && c <= '9') {
      value = value * 16 + (c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value = value * 16 + (c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value = value * 16 + (c - 'A' + 10);
    }
  }
  return value;
}

// Builds 01 N 01 <letters> <args> 0D into `report`; `args` are digit characters (may be
// null). Returns the total report length, or 0 when it would not fit a CommandReport.
inline DWORD BuildCommandReport(CommandReport& report, const char* letters, const BYTE* args,
                                DWORD argCount) {
  DWORD letterCount = 0;
  while (letters[letterCount] != '\0') ++letterCount;
  const DWORD payloadLength = 1 + letterCount + argCount + 1;
  if (payloadLength > sizeof(report.payload)) return 0;
  const CommandReport empty = {};
  report = empty;
  report.reportId = UTP_REPORT_ID_COMMAND;
  report.length = static_cast<BYTE>(payloadLength);
  DWORD at = 0;
  report.payload[at++] = UTP_SOH;
  for (DWORD i = 0; i < letterCount; ++i) report.payload[at++] = static_cast<BYTE>(letters[i]);
  for (DWORD i = 0; i < argCount; ++i) report.payload[at++] = args[i];
  report.payload[at++] = UTP_CR;
  return payloadLength + 2;
}

// "SP" ii vvvv: 12 bytes.
inline DWORD BuildSetParameterReport(CommandReport& report, BYTE index, WORD value) {
  BYTE args[6];
  EncodeHexIndex(index, args);
  EncodeHexValue(value, args + 2);
  return BuildCommandReport(report, UTP_COMMAND_SP, args, sizeof(args));
}

// "GP" ii: 8 bytes.
inline DWORD BuildGetParameterReport(CommandReport& report, BYTE index) {
  BYTE args[2];
  EncodeHexIndex(index, args);
  return BuildCommandReport(report, UTP_COMMAND_GP, args, sizeof(args));
}

// The acknowledgement rule: at least 3 payload bytes, beginning 01 30 0D.
inline bool IsAcknowledgement(const BYTE* payload, DWORD count) {
  return count >= UTP_ACK_PAYLOAD_SIZE && payload[0] == UTP_SOH && payload[1] == '0' &&
         payload[2] == UTP_CR;
}

// The value rule: at least 6 payload bytes, 01 d d d d 0D; the digits are not checked.
inline bool IsValueReply(const BYTE* payload, DWORD count, WORD* value) {
  if (count < UTP_VALUE_PAYLOAD_SIZE || payload[0] != UTP_SOH || payload[5] != UTP_CR) return false;
  if (value != NULL) *value = static_cast<WORD>(DecodeHexDigits(payload + 1, 4));
  return true;
}

#endif  // RC_INVOKED
