// Turn-taking on the command channel. One transfer at a time (`transfer`), and a
// client's command kept together with the read of its reply: the thread that sends
// with code 13 owns the channel until its code 14 read on the same thread. Others wait
// for that read, but never longer than UTP_CHANNEL_LEASE_MS of device time, so a client
// that never reads cannot hold the channel for ever.
#pragma once
#include <windows.h>

#include <mutex>

#define UTP_CHANNEL_LEASE_MS 1000

class CommandChannelGate {
 public:
  // Returns once the calling thread owns the channel.
  void Acquire();
  bool OwnedByCaller();
  // Gives the channel up if the calling thread owns it.
  void Release();

  std::mutex transfer;

 private:
  std::mutex state_;
  DWORD owner_ = 0;  // thread id, 0 when free
  DWORD since_ = 0;  // tick of the owner's take
};
