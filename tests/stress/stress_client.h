// One of the programs of the stress test: on its own thread it exchanges its own "SP" and
// "GP" commands on UTP1: (code 13, a pause, code 14) and changes settings (codes 3, 4,
// 17), reopening the device after every unplug, and checks that each reply it reads is
// the reply to its own command.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>

#include "stream_client.h"

namespace stress {

// A client's own parameter and the commands it sends, with the tags their replies carry.
struct ClientPlan {
  BYTE index;
  WORD value;
  campaign::Bytes getCommand;
  campaign::Bytes setCommand;
  uint8_t getTag;
  uint8_t setTag;
};

class StressClient {
 public:
  StressClient(ClientPlan plan, int number) : plan_(std::move(plan)), number_(number) {}

  void run(const std::atomic<bool>& stop);

  // Read after run() has returned.
  const std::string& fault() const { return fault_; }
  int checkedReplies() const { return checkedReplies_; }
  int emptyReplies() const { return emptyReplies_; }
  int settingCalls() const { return settingCalls_; }

 private:
  // False when the device went away.
  bool exchange(bool get);
  bool changeSetting();
  void judge(bool get, const campaign::IoResult& reply);
  void fail(const std::string& what);

  const ClientPlan plan_;
  const int number_;
  campaign::StreamClient stream_;
  bool valueSet_ = false;  // the controller has acknowledged this client's "SP"
  int settingTurn_ = 0;
  std::string fault_;
  int checkedReplies_ = 0;
  int emptyReplies_ = 0;
  int settingCalls_ = 0;
};

}  // namespace stress
