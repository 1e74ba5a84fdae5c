// A program using UTP1: while a hostile controller comes and goes: it opens the device as
// soon as it exists and runs a random series of control codes, from command exchanges to
// codes the driver does not know, checking every answer against what the driver must give.
#pragma once
#include <atomic>
#include <string>

#include "random_source.h"
#include "stream_client.h"

namespace hostile {

class HostileClient {
 public:
  // `exchanges` counts the command exchanges (code 13 then code 14) of every client.
  HostileClient(uint64_t seed, std::atomic<int>& exchanges);

  // Until the series is done, the device goes away, or `stop` is set (the device never came).
  void run(const std::atomic<bool>& stop);
  // Opened the device and not done yet.
  bool busy() const { return busy_.load(); }
  // The first wrong answer, empty when there was none; read after run() has returned.
  const std::string& fault() const { return fault_; }
  int calls() const { return calls_; }

 private:
  // One call, checked; false when the device has gone away.
  bool call(DWORD code, const campaign::Bytes& in, DWORD outLen);
  bool exchange(const campaign::Bytes& command);
  bool step();

  RandomSource random_;
  std::atomic<int>& exchanges_;
  campaign::StreamClient stream_;
  std::atomic<bool> busy_{false};
  std::string fault_;
  int calls_ = 0;
};

}  // namespace hostile
