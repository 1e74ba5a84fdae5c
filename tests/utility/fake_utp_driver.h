// A stand-in for the touch driver's stream interface, activated through the real device
// manager as "UTP1:", so that the utility's exact control calls can be seen. It records
// every call of codes 13 and 14 and answers reads like a controller would.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "utp_control_codes.h"

struct FakeUtpCall {
  DWORD code;
  std::vector<BYTE> input;  // the bytes passed in
  DWORD outputLength;       // the caller's output capacity
  int64_t deviceUs;         // device time of the call, in microseconds
  // What the screen held at the call: the Calibration window, the taskbar moved away.
  bool calibrationWindow;
  bool taskbarHidden;
};

// What a program asked for when it opened the device.
struct FakeUtpOpen {
  DWORD access;
  DWORD share;
};

struct FakeUtpController {
  std::vector<FakeUtpCall> calls;
  std::vector<FakeUtpOpen> opens;

  // Replies handed out by code 14 before anything else, one per read (empty: no reply).
  std::deque<std::vector<BYTE>> scripted;
  // Commands ("CR", "PD", "SP", ...) that are never answered.
  std::set<std::string> silent;
  // "SP" of this index is never answered (-1: none).
  int refuseSetIndex = -1;
  // Parameter values: "GP" answers from here, "SP" stores here.
  std::map<BYTE, WORD> parameters;
  // While in raw mode (after an answered "CR", until "R"), each read without a pending
  // answer hands out the next chunk.
  std::deque<std::vector<BYTE>> rawChunks;
  bool rawMode = false;

  // The letters of the last command sent, and whether its answer is still to be read.
  std::string lastCommand;
  bool answerPending = false;

  // Commands sent with code 13, by their letters, in order.
  std::vector<std::string> commands() const;
  void clearCalls() { calls.clear(); }
};

// Exported by the fake module.
extern "C" FakeUtpController* FakeUtpInstance();

// The letters of a command report ("SP" for 01 0A 01 53 50 ...).
inline std::string CommandLetters(const std::vector<BYTE>& report) {
  std::string letters;
  for (size_t i = 3; i < report.size() && report[i] >= 'A' && report[i] <= 'Z'; ++i) {
    letters += static_cast<char>(report[i]);
    if (letters == "SP" || letters == "GP") break;
  }
  return letters;
}

inline std::vector<std::string> FakeUtpController::commands() const {
  std::vector<std::string> out;
  for (const FakeUtpCall& call : calls) {
    if (call.code == UTP_CODE_SEND_COMMAND) out.push_back(CommandLetters(call.input));
  }
  return out;
}
