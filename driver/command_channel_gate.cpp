#include "command_channel_gate.h"

bool CommandChannelGate::Acquire() {
  const DWORD self = GetCurrentThreadId();
  std::unique_lock<std::mutex> hold(state_);
  if (closed_) return false;
  if (owner_ == self) {
    // A second command before the read: the lease goes on only while nobody waits.
    if (nextTicket_ == serving_) since_ = GetTickCount();
    return true;
  }
  const uint64_t ticket = nextTicket_++;
  for (;;) {
    if (closed_) return false;
    const DWORD now = GetTickCount();
    if (ticket == serving_ && (owner_ == 0 || now - since_ >= UTP_CHANNEL_LEASE_MS)) {
      owner_ = self;
      since_ = now;
      ++serving_;
      return true;
    }
    hold.unlock();
    Sleep(1);
    hold.lock();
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

void CommandChannelGate::Close() {
  std::lock_guard<std::mutex> hold(state_);
  closed_ = true;
}
