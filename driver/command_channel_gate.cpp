#include "command_channel_gate.h"

void CommandChannelGate::Acquire() {
  const DWORD self = GetCurrentThreadId();
  const DWORD start = GetTickCount();
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(state_);
      const DWORD now = GetTickCount();
      if (owner_ == 0 || owner_ == self || now - since_ >= UTP_CHANNEL_LEASE_MS ||
          now - start >= UTP_CHANNEL_LEASE_MS) {
        owner_ = self;
        since_ = now;
        return;
      }
    }
    Sleep(1);
  }
}

bool CommandChannelGate::OwnedByCaller() {
  std::lock_guard<std::mutex> hold(state_);
  return owner_ == GetCurrentThreadId();
}

void CommandChannelGate::Release() {
  std::lock_guard<std::mutex> hold(state_);
  if (owner_ == GetCurrentThreadId()) owner_ = 0;
}
