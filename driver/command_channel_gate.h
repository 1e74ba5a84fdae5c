// Turn-taking on the command channel. One transfer at a time (the transfer lock), and a
// client's command kept together with the read of its reply: the thread that sends
// with code 13 owns the channel until its code 14 read on the same thread. Others wait
// for that read in the order they came, each owner for no longer than
// UTP_CHANNEL_LEASE_MS of device time, so a client that never reads cannot hold the
// channel for ever. Nobody else is let in before the lease has run out: a reply must
// never reach a thread other than the one whose command it answers while that exchange is
// live. So a transfer is made only under the transfer lock taken by the owner, who is found
// to be the owner with the lock held: a lease that runs out meanwhile cannot let another
// client in between. Once a lease has run out, the next owner's read fetches whatever the
// controller answers, as any read does: a client that only reads is never starved by one
// that sent and went away.
#pragma once
#include <windows.h>

#define UTP_CHANNEL_LEASE_MS 1000

class CommandChannelGate {
 public:
  CommandChannelGate();
  ~CommandChannelGate();

  // Returns true once the calling thread owns the channel; false once it is closed.
  bool Acquire();
  // True with the transfer lock held when the calling thread owns the channel; false, with
  // nothing held, when it does not (its lease may have run out before it had the lock).
  bool LockTransferAsOwner();
  // Acquire and LockTransferAsOwner until both hold; false once the channel is closed.
  bool AcquireWithTransfer();
  void UnlockTransfer();
  // Gives the channel up if the calling thread owns it.
  void Release();
  // The instance is going away: nobody waits for a turn any more, and nobody gets one.
  void Close();

 private:
  CommandChannelGate(const CommandChannelGate&);
  CommandChannelGate& operator=(const CommandChannelGate&);

  CRITICAL_SECTION transfer_;  // taken before state_ when both are held
  CRITICAL_SECTION state_;
  DWORD owner_;       // thread id, 0 when free
  DWORD since_;       // tick of the owner's take
  DWORD nextTicket_;  // handed to the next thread that has to wait; wraps with serving_
  DWORD serving_;     // the ticket whose turn comes next
  bool closed_;
};
