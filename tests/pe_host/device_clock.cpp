// The scheduler interface that device/ is written against, for the one processor the player
// shares with the model's service threads (see device_clock.h).
#include "device_clock.h"

#include <ce/scheduler.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace pe_host::clock {
namespace {

struct State {
  std::mutex lock;
  std::condition_variable changed;
  int64_t now = 0;
  uint64_t generation = 0;  // bumped by every notify
  bool playerHolds = true;  // the player has the processor
  int running = 0;          // service threads on the processor
  int starting = 0;         // service threads made, not yet on the processor
  struct Parked {
    uint64_t generation;  // of the notifies, when it parked
    uint64_t order;       // when it began to wait, among every wait
  };
  std::multimap<int64_t, Parked> parked;  // each waiting thread, by its deadline
  uint64_t waits = 0;
};

// Whether a parked thread has what it waits for: its time, or a notify since it parked.
bool due(const State& s, int64_t deadline, uint64_t seen) {
  return s.now >= deadline || s.generation != seen;
}

State& state() {
  static State* s = new State;
  return *s;
}

// A service thread takes the processor once the player has let it go.
void takeProcessor(std::unique_lock<std::mutex>& held) {
  State& s = state();
  s.changed.wait(held, [&] { return !s.playerHolds; });
  ++s.running;
}

void leaveProcessor() {
  State& s = state();
  --s.running;
  s.changed.notify_all();
}

}  // namespace

int64_t nowUs() {
  std::lock_guard<std::mutex> held(state().lock);
  return state().now;
}

// With the state's lock held and the processor let go: until every service thread waits
// with nothing due, then the player holds the processor again.
void waitUntilParked(std::unique_lock<std::mutex>& held) {
  State& s = state();
  s.changed.wait(held, [&] {
    if (s.running != 0 || s.starting != 0) return false;
    for (const auto& entry : s.parked)
      if (due(s, entry.first, entry.second.generation)) return false;
    return true;
  });
  s.playerHolds = true;
}

void settle() {
  State& s = state();
  std::unique_lock<std::mutex> held(s.lock);
  s.playerHolds = false;
  s.changed.notify_all();
  waitUntilParked(held);
}

uint64_t beginWait() {
  State& s = state();
  std::lock_guard<std::mutex> held(s.lock);
  return s.waits++;
}

WakeUp nextWakeUp() {
  State& s = state();
  std::lock_guard<std::mutex> held(s.lock);
  WakeUp next = {ce::sched::kForever, 0};
  for (const auto& entry : s.parked) {
    if (entry.first > next.us) break;
    if (entry.first < next.us || entry.second.order < next.order)
      next = {entry.first, entry.second.order};
  }
  return next;
}

void moveTo(int64_t us) {
  State& s = state();
  std::lock_guard<std::mutex> held(s.lock);
  s.now = std::max(s.now, us);
  s.changed.notify_all();
}

}  // namespace pe_host::clock

namespace ce::sched {

using pe_host::clock::state;

int64_t nowUs() {
  return pe_host::clock::nowUs();
}

int64_t Condition::deadlineAfterMs(uint32_t deviceMs) {
  if (deviceMs == kForeverMs) return kForever;
  return nowUs() + int64_t{deviceMs} * 1000;
}

bool Condition::waitUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineUs, WaitLabel) {
  auto& s = state();
  std::unique_lock<std::mutex> held(s.lock);
  // Read under the caller's lock, which every notifier holds: no notify is missed.
  auto parked =
      s.parked.emplace(deadlineUs, pe_host::clock::State::Parked{s.generation, s.waits++});
  pe_host::clock::leaveProcessor();
  lock.unlock();
  s.changed.wait(held, [&] {
    return !s.playerHolds && pe_host::clock::due(s, deadlineUs, parked->second.generation);
  });
  s.parked.erase(parked);
  ++s.running;
  const bool early = s.now < deadlineUs;
  held.unlock();
  lock.lock();
  return early;
}

void Condition::notifyOne() {
  notifyAll();
}

void Condition::notifyAll() {
  auto& s = state();
  std::lock_guard<std::mutex> held(s.lock);
  ++s.generation;
  s.changed.notify_all();
}

struct ServiceThread::Impl {
  std::thread thread;
};

ServiceThread::ServiceThread(std::string, int, std::function<void()> body)
    : impl_(std::make_unique<Impl>()) {
  {
    std::lock_guard<std::mutex> held(state().lock);
    ++state().starting;
  }
  impl_->thread = std::thread([body] {
    {
      std::unique_lock<std::mutex> held(state().lock);
      pe_host::clock::takeProcessor(held);
      --state().starting;
    }
    body();
    std::lock_guard<std::mutex> held(state().lock);
    pe_host::clock::leaveProcessor();
  });
}

// Every service thread runs on its own host thread here, so a resume step, which only saves a
// hand-over, is never taken.
ServiceThread::ServiceThread(std::string name, int priority, std::function<void()> body, Resume)
    : ServiceThread(std::move(name), priority, std::move(body)) {}

bool Condition::park(std::unique_lock<std::mutex>&, int64_t, WaitLabel) {
  std::fputs("pe_host: a resume step ran, but the host takes none\n", stderr);
  std::abort();
}

ServiceThread::~ServiceThread() {
  join();
}

// The player joins: it lets the processor go until the thread has ended.
bool ServiceThread::join(uint32_t) {
  if (!impl_->thread.joinable()) return true;
  auto& s = state();
  {
    std::lock_guard<std::mutex> held(s.lock);
    s.playerHolds = false;
    s.changed.notify_all();
  }
  impl_->thread.join();
  std::unique_lock<std::mutex> held(s.lock);
  pe_host::clock::waitUntilParked(held);
  return true;
}

bool ServiceThread::isCurrent() const {
  return impl_->thread.get_id() == std::this_thread::get_id();
}

}  // namespace ce::sched
