// Report layouts of the controller: touch reports on the interrupt pipe, command and
// reply reports on the default pipe (HID SET_REPORT / GET_REPORT).
#pragma once

#define UTP_REPORT_ID_COMMAND 0x01
#define UTP_REPORT_ID_TOUCH 0x02
#define UTP_REPORT_ID_TOUCH_ALT 0x03

#define UTP_TOUCH_REPORT_SIZE 6
#define UTP_COMMAND_REPORT_MAX 15
#define UTP_REPLY_REPORT_SIZE 12
#define UTP_REPLY_PAYLOAD_MAX 10

#ifndef RC_INVOKED
#include <windows.h>

#include "compile_time_check.h"

// Interrupt IN report: X and Y are unsigned 16-bit little-endian, kept as bytes so the
// layout never depends on alignment.
struct TouchReport {
  BYTE reportId;  // UTP_REPORT_ID_TOUCH or UTP_REPORT_ID_TOUCH_ALT
  BYTE status;    // contact when 1, 2, 3 or 5
  BYTE x[2];
  BYTE y[2];
};
UTP_COMPILE_TIME_CHECK(sizeof(TouchReport) == UTP_TOUCH_REPORT_SIZE, touch_report_size);

inline bool TouchReportInContact(const TouchReport& report) {
  return report.status == 1 || report.status == 2 || report.status == 3 || report.status == 5;
}
inline WORD TouchReportX(const TouchReport& report) {
  return static_cast<WORD>(report.x[0] | (report.x[1] << 8));
}
inline WORD TouchReportY(const TouchReport& report) {
  return static_cast<WORD>(report.y[0] | (report.y[1] << 8));
}

// Host to controller: report ID 1, payload length N, N payload bytes.
struct CommandReport {
  BYTE reportId;  // UTP_REPORT_ID_COMMAND
  BYTE length;
  BYTE payload[UTP_COMMAND_REPORT_MAX - 2];
};
UTP_COMPILE_TIME_CHECK(sizeof(CommandReport) == UTP_COMMAND_REPORT_MAX, command_report_size);

// Controller to host, always requested as 12 bytes. reportId other than 1: no reply.
struct ReplyReport {
  BYTE reportId;
  BYTE length;  // meaningful payload bytes; more than UTP_REPLY_PAYLOAD_MAX is cut
  BYTE payload[UTP_REPLY_PAYLOAD_MAX];
};
UTP_COMPILE_TIME_CHECK(sizeof(ReplyReport) == UTP_REPLY_REPORT_SIZE, reply_report_size);

#endif  // RC_INVOKED
