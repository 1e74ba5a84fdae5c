// Entrances and the pacing of live sessions. The scheduler asks letSomethingIn() each time
// the processor would go idle; everything else here runs on the entrances' own threads.
#include <ce/entrance.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <optional>
#include <vector>

#include "kernel/scheduler_internals.h"

namespace ce::sched {

using Host = std::chrono::steady_clock;

struct Entrance::State {
  std::string label;  // what its thread waits on, for the reports
  std::mutex waitLock;
  Condition arrived;
  // Under the gate's lock.
  bool open = false;
  struct Knock {
    bool scheduled = false;
    int64_t dueUs = 0;         // scheduled
    Host::time_point arrived;  // live
    uint64_t order = 0;
    uint64_t tag = 0;
  };
  std::deque<Knock> knocks;
  std::optional<Entry> entered;
};

namespace {

struct Gate {
  std::mutex lock;
  std::condition_variable knocked;  // a new knock, for the pacing wait
  std::vector<Entrance::State*> entrances;
  uint64_t liveOrder = 0;
  bool paced = false;
  double speed = 1;
  Host::time_point hostAnchor;
  int64_t deviceAnchorUs = 0;
};

// An entrance exists or the clock is paced; until then the scheduler need not look.
std::atomic<bool> gUsed{false};

Gate& gate() {
  static Gate& g = *new Gate;  // never destroyed: device threads run while the process ends
  return g;
}

int64_t pacedUs(const Gate& g, Host::time_point t) {
  const double hostUs = std::chrono::duration<double, std::micro>(t - g.hostAnchor).count();
  return g.deviceAnchorUs + static_cast<int64_t>(hostUs * g.speed);
}

Host::time_point hostTimeOf(const Gate& g, int64_t deviceUs) {
  const double hostUs = static_cast<double>(deviceUs - g.deviceAnchorUs) / g.speed;
  return g.hostAnchor + std::chrono::duration_cast<Host::duration>(
                            std::chrono::duration<double, std::micro>(hostUs + 1));
}

struct Candidate {
  Entrance::State* entrance = nullptr;
  size_t knock = 0;
  int64_t at = 0;
  bool scheduled = false;
  uint64_t order = 0;
  bool before(const Candidate& other) const {
    if (at != other.at) return at < other.at;
    if (scheduled != other.scheduled) return scheduled;
    return order < other.order;
  }
};

bool waiting(const Entrance::State& e) {
  return detail::Task::front(e.arrived) != nullptr;
}

// Under both locks: the knock that would come in first, among the entrances whose thread
// waits for one.
std::optional<Candidate> firstKnock(const Gate& g, int64_t now) {
  std::optional<Candidate> best;
  for (Entrance::State* e : g.entrances) {
    if (!waiting(*e)) continue;
    for (size_t k = 0; k < e->knocks.size(); ++k) {
      const Entrance::State::Knock& knock = e->knocks[k];
      const int64_t due = knock.scheduled ? knock.dueUs : g.paced ? pacedUs(g, knock.arrived) : now;
      Candidate c{e, k, std::max(now, due), knock.scheduled, knock.order};
      if (!best || c.before(*best)) best = c;
    }
  }
  return best;
}

bool openAndWaiting(const Gate& g) {
  for (const Entrance::State* e : g.entrances)
    if (e->open && waiting(*e)) return true;
  return false;
}

// Under both locks: the knock comes in, and the entrance's thread is ready.
void letIn(detail::Core& c, const Candidate& chosen) {
  Entrance::State& e = *chosen.entrance;
  e.entered = Entry{chosen.at, e.knocks[chosen.knock].tag};
  e.knocks.erase(e.knocks.begin() + static_cast<std::ptrdiff_t>(chosen.knock));
  c.virtualNowUs.store(chosen.at, std::memory_order_relaxed);
  detail::Task& waiter = *detail::Task::front(e.arrived);
  detail::Task::unlink(e.arrived, waiter);
  detail::removeTimed(c, waiter);
  detail::makeReady(c, waiter);
}

// The first knock due at or after the device time now, for the real clock's waits.
std::optional<Entrance::State::Knock> takeDue(Entrance::State& e, int64_t now, int64_t& nextDue) {
  nextDue = kForever;
  size_t chosen = e.knocks.size();
  for (size_t k = 0; k < e.knocks.size(); ++k) {
    const Entrance::State::Knock& knock = e.knocks[k];
    const int64_t due = knock.scheduled ? knock.dueUs : now;
    if (due <= now && (chosen == e.knocks.size() || knock.order < e.knocks[chosen].order))
      chosen = k;
    if (due > now) nextDue = std::min(nextDue, due);
  }
  if (chosen == e.knocks.size()) return std::nullopt;
  Entrance::State::Knock knock = e.knocks[chosen];
  e.knocks.erase(e.knocks.begin() + static_cast<std::ptrdiff_t>(chosen));
  return knock;
}

// Under both locks: waits for a knock or for host time (`until`, none: as long as it takes)
// with neither lock held, so that no host thread waits for the scheduler's lock while the
// device idles; a thread made ready meanwhile ends the wait.
void idleWait(detail::Core& c, Gate& g, std::unique_lock<std::mutex>& gateLock,
              std::optional<Host::time_point> until) {
  c.idle = true;
  c.lock.unlock();
  if (until)
    g.knocked.wait_until(gateLock, *until);
  else
    g.knocked.wait(gateLock);
  gateLock.unlock();
  c.lock.lock();
  gateLock.lock();
  c.idle = false;
}

}  // namespace

namespace detail {

bool letSomethingIn(Core& c, int64_t next) {
  if (!gUsed.load(std::memory_order_acquire)) return false;
  Gate& g = gate();
  std::unique_lock lock(g.lock);
  for (;;) {
    const std::optional<Candidate> first =
        firstKnock(g, c.virtualNowUs.load(std::memory_order_relaxed));
    if (first && first->at <= next) {  // before a deadline due at the same time
      if (!g.paced || pacedUs(g, Host::now()) >= first->at) {
        letIn(c, *first);
        return true;
      }
      idleWait(c, g, lock, hostTimeOf(g, first->at));
    } else if (!g.paced) {
      return false;
    } else if (next == kForever) {
      if (!openAndWaiting(g)) return false;  // nothing can come: the device is stuck
      idleWait(c, g, lock, std::nullopt);
    } else {
      if (pacedUs(g, Host::now()) >= next) return false;
      idleWait(c, g, lock, hostTimeOf(g, next));
    }
    if (c.readyFirst) return true;
  }
}

void wakeTheIdleWait() {
  Gate& g = gate();
  std::lock_guard lock(g.lock);
  g.knocked.notify_all();
}

bool mayStillComeIn(const Task& t) {
  if (!gUsed.load(std::memory_order_acquire)) return false;
  Gate& g = gate();
  std::lock_guard lock(g.lock);
  for (const Entrance::State* e : g.entrances)
    if (t.waitingOn == &e->arrived && (e->open || !e->knocks.empty())) return true;
  return false;
}

}  // namespace detail

void paceToHost(double speed) {
  Gate& g = gate();
  std::lock_guard lock(g.lock);
  if (!detail::core().virtualTime) return;
  g.paced = true;
  g.speed = speed;
  g.hostAnchor = Host::now();
  g.deviceAnchorUs = nowUs();
  gUsed = true;
}

int64_t hostDeviceTimeUs() {
  Gate& g = gate();
  std::lock_guard lock(g.lock);
  if (!g.paced) return nowUs();
  return std::max(nowUs(), pacedUs(g, Host::now()));
}

Entrance::Entrance(const std::string& name) : state_(std::make_unique<State>()) {
  state_->label = "what comes in from outside (" + name + ")";
  Gate& g = gate();
  std::lock_guard lock(g.lock);
  g.entrances.push_back(state_.get());
  gUsed = true;
}

Entrance::~Entrance() {
  Gate& g = gate();
  std::lock_guard lock(g.lock);
  std::erase(g.entrances, state_.get());
}

void Entrance::open() {
  std::lock_guard lock(gate().lock);
  state_->open = true;
}

void Entrance::close() {
  Gate& g = gate();
  std::lock_guard lock(g.lock);
  state_->open = false;
  g.knocked.notify_all();
}

void Entrance::knock(uint64_t tag) {
  Gate& g = gate();
  std::unique_lock wait(state_->waitLock, std::defer_lock);
  const bool real = !detail::core().virtualTime;
  if (real) wait.lock();  // the real clock's waiter checks under it
  {
    std::lock_guard lock(g.lock);
    state_->knocks.push_back({false, 0, Host::now(), ++g.liveOrder, tag});
    g.knocked.notify_all();
  }
  if (real) state_->arrived.notifyOne();
}

void Entrance::knockAt(int64_t us, uint64_t order, uint64_t tag) {
  Gate& g = gate();
  std::unique_lock wait(state_->waitLock, std::defer_lock);
  const bool real = !detail::core().virtualTime;
  if (real) wait.lock();
  {
    std::lock_guard lock(g.lock);
    state_->knocks.push_back({true, us, Host::time_point{}, order, tag});
    g.knocked.notify_all();
  }
  if (real) state_->arrived.notifyOne();
}

Entry Entrance::take() {
  State& s = *state_;
  const WaitLabel label{s.label.c_str()};
  std::unique_lock lock(s.waitLock);
  if (!detail::core().virtualTime) {
    for (;;) {
      int64_t nextDue = kForever;
      {
        std::lock_guard g(gate().lock);
        const int64_t now = nowUs();
        if (std::optional<State::Knock> knock = takeDue(s, now, nextDue)) return {now, knock->tag};
      }
      s.arrived.waitUntil(lock, nextDue, label);
    }
  }
  for (;;) {
    {
      std::lock_guard g(gate().lock);
      if (s.entered) {
        const Entry entry = *s.entered;
        s.entered.reset();
        return entry;
      }
    }
    // Only the scheduler lets a knock in, while this thread waits here.
    s.arrived.waitUntil(lock, kForever, label);
  }
}

}  // namespace ce::sched
