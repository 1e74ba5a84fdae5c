#include "command_channel_gate.h"

#include "critical_section_hold.h"

CommandChannelGate::CommandChannelGate()
    : owner_(0), since_(0), nextTicket_(0), serving_(0), closed_(false) {
  InitializeCriticalSection(&transfer_);
  InitializeCriticalSection(&state_);
}

CommandChannelGate::~CommandChannelGate() {
  DeleteCriticalSection(&state_);
  DeleteCriticalSection(&transfer_);
}

bool CommandChannelGate::Acquire() {
  const DWORD self = GetCurrentThreadId();
  EnterCriticalSection(&state_);
  if (closed_) {
    LeaveCriticalSection(&state_);
    return false;
  }
  if (owner_ == self) {
    // A second command before the read: the lease goes on only while nobody waits.
    if (nextTicket_ == serving_) since_ = GetTickCount();
    LeaveCriticalSection(&state_);
    return true;
  }
  const DWORD ticket = nextTicket_++;
  for (;;) {
    if (closed_) {
      LeaveCriticalSection(&state_);
      return false;
    }
    const DWORD now = GetTickCount();
    if (ticket == serving_ && (owner_ == 0 || now - since_ >= UTP_CHANNEL_LEASE_MS)) {
      owner_ = self;
      since_ = now;
      ++serving_;
      LeaveCriticalSection(&state_);
      return true;
    }
    LeaveCriticalSection(&state_);
    Sleep(1);
    EnterCriticalSection(&state_);
  }
}

bool CommandChannelGate::LockTransferAsOwner() {
  EnterCriticalSection(&transfer_);
  bool owner;
  {
    CriticalSectionHold hold(state_);
    owner = !closed_ && owner_ == GetCurrentThreadId();
  }
  if (!owner) LeaveCriticalSection(&transfer_);
  return owner;
}

bool CommandChannelGate::AcquireWithTransfer() {
  for (;;) {
    if (!Acquire()) return false;
    // Another thread can take over an expired lease while this one waits for transfer_; this one
    // then queues again.
    if (LockTransferAsOwner()) return true;
  }
}

void CommandChannelGate::UnlockTransfer() {
  LeaveCriticalSection(&transfer_);
}

void CommandChannelGate::Release() {
  CriticalSectionHold hold(state_);
  if (owner_ == GetCurrentThreadId()) owner_ = 0;
}

void CommandChannelGate::Close() {
  CriticalSectionHold hold(state_);
  closed_ = true;
}
