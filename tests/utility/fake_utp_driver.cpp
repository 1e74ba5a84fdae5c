#include "fake_utp_driver.h"

#include <algorithm>
#include <cstring>

#include "ce/scheduler.h"
#include "utp_commands.h"
#include "utp_control_codes.h"

namespace {

FakeUtpController controller;
std::vector<BYTE> lastReport;

std::vector<BYTE> AnswerTo(const std::string& command, const std::vector<BYTE>& report) {
  // Offsets 5 and 6 hold the index digits, hence the seven bytes. For index 38 holding 1 the
  // answer is 01 30 30 30 31 0D. A parameter that was never set is created as 0 by the map and
  // answered so.
  if (command == "GP" && report.size() >= 7) {
    BYTE index = static_cast<BYTE>(DecodeHexDigits(report.data() + 5, 2));
    BYTE digits[4];
    EncodeHexValue(controller.parameters[index], digits);
    return {0x01, digits[0], digits[1], digits[2], digits[3], 0x0D};
  }
  return {0x01, '0', 0x0D};
}

void Receive(const std::vector<BYTE>& report) {
  lastReport = report;
  controller.lastCommand = CommandLetters(report);
  // Overwrites the flag of the command before, so an answer not read by then is lost.
  controller.answerPending = !controller.silent.count(controller.lastCommand);
  if (controller.lastCommand == "SP" && report.size() >= 11) {
    BYTE index = static_cast<BYTE>(DecodeHexDigits(report.data() + 5, 2));
    // A refused or silent SP stores nothing, so the parameters show exactly the writes that were
    // acknowledged.
    if (index == controller.refuseSetIndex) {
      controller.answerPending = false;
    } else if (controller.answerPending) {
      controller.parameters[index] = static_cast<WORD>(DecodeHexDigits(report.data() + 7, 4));
    }
  }
  if (controller.answerPending && controller.lastCommand == "CR") controller.rawMode = true;
  // R leaves raw mode even when it is silent, whereas CR enters it only when answered.
  if (controller.lastCommand == "R") controller.rawMode = false;
}

std::vector<BYTE> NextReply() {
  std::vector<BYTE> reply;
  // An empty scripted entry uses up one read and yields no bytes; a pending answer waits until the
  // script has run out.
  if (!controller.scripted.empty()) {
    reply = controller.scripted.front();
    controller.scripted.pop_front();
  } else if (controller.answerPending) {
    controller.answerPending = false;
    reply = AnswerTo(controller.lastCommand, lastReport);
  } else if (controller.rawMode && !controller.rawChunks.empty()) {
    reply = controller.rawChunks.front();
    controller.rawChunks.pop_front();
  }
  return reply;
}

bool TaskbarHidden() {
  HWND taskbar = FindWindowW(u"HHTaskBar", nullptr);
  RECT r;
  return taskbar != nullptr && GetWindowRect(taskbar, &r) && r.right == r.left;
}

}  // namespace

extern "C" {

FakeUtpController* FakeUtpInstance() {
  return &controller;
}

DWORD UTP_Init(DWORD) {
  return 1;
}
BOOL UTP_Deinit(DWORD) {
  return TRUE;
}
DWORD UTP_Open(DWORD, DWORD access, DWORD share) {
  controller.opens.push_back({access, share});
  return 1;
}
BOOL UTP_Close(DWORD) {
  return TRUE;
}
DWORD UTP_Read(DWORD, LPVOID, DWORD) {
  return 0xFFFFFFFF;
}
DWORD UTP_Write(DWORD, LPCVOID, DWORD) {
  return 0xFFFFFFFF;
}
DWORD UTP_Seek(DWORD, long, DWORD) {
  return 0xFFFFFFFF;
}
void UTP_PowerUp(DWORD) {}
void UTP_PowerDown(DWORD) {}

BOOL UTP_IOControl(DWORD, DWORD code, PBYTE in, DWORD inLength, PBYTE out, DWORD outLength,
                   PDWORD returned) {
  std::vector<BYTE> input(in, in + (in ? inLength : 0));
  controller.calls.push_back({code, input, outLength, ce::sched::nowUs(),
                              FindWindowW(u"Calibration", nullptr) != nullptr, TaskbarHidden()});
  if (returned) *returned = 0;
  if (code == UTP_CODE_SEND_COMMAND) {
    if (inLength < 1 || inLength > UTP_COMMAND_REPORT_MAX || out == nullptr || outLength < 1) {
      return FALSE;
    }
    Receive(input);
    out[0] = 1;
    if (returned) *returned = 1;
    return TRUE;
  }
  if (code == UTP_CODE_READ_REPLY) {
    if (out == nullptr || outLength < 1) return FALSE;
    std::vector<BYTE> reply = NextReply();
    DWORD n = std::min<DWORD>({static_cast<DWORD>(reply.size()), outLength, 10});
    if (n) std::memcpy(out, reply.data(), n);
    if (returned) *returned = n;
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // extern "C"
