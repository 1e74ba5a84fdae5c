// Input queues and the pacing of live sessions. The scheduler asks deliverInput() each time
// the processor would go idle; everything else here runs on the queues' own threads.
#include <ce/input_queue.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <optional>
#include <vector>

#include "kernel/scheduler/internals.h"

namespace ce::sched {

using Host = std::chrono::steady_clock;

struct InputQueue::State {
  std::string label;  // what its thread waits on, for the reports
  std::mutex waitLock;
  Condition arrived;
  // Under the inputs' lock.
  bool open = false;
  struct Pending {
    bool scheduled = false;
    int64_t dueUs = 0;         // scheduled
    Host::time_point arrived;  // live
    uint64_t order = 0;
    uint64_t tag = 0;
  };
  std::deque<Pending> pending;
  std::optional<PostedInput> delivered;
};

namespace {

struct Inputs {
  std::mutex lock;
  std::condition_variable posted;  // a new input, for the pacing wait
  std::vector<InputQueue::State*> queues;
  uint64_t liveOrder = 0;
  bool paced = false;
  double speed = 1;
  Host::time_point hostAnchor;
  int64_t deviceAnchorUs = 0;
};

// A queue exists or the clock is paced; until then the scheduler need not look.
std::atomic<bool> gUsed{false};

Inputs& inputs() {
  static Inputs& g = *new Inputs;  // never destroyed: device threads run while the process ends
  return g;
}

int64_t pacedUs(const Inputs& g, Host::time_point t) {
  const double hostUs = std::chrono::duration<double, std::micro>(t - g.hostAnchor).count();
  return g.deviceAnchorUs + static_cast<int64_t>(hostUs * g.speed);
}

Host::time_point hostTimeOf(const Inputs& g, int64_t deviceUs) {
  const double hostUs = static_cast<double>(deviceUs - g.deviceAnchorUs) / g.speed;
  return g.hostAnchor + std::chrono::duration_cast<Host::duration>(
                            std::chrono::duration<double, std::micro>(hostUs + 1));
}

struct Candidate {
  InputQueue::State* queue = nullptr;
  size_t input = 0;
  int64_t at = 0;
  bool scheduled = false;
  uint64_t order = 0;
  bool before(const Candidate& other) const {
    if (at != other.at) return at < other.at;
    if (scheduled != other.scheduled) return scheduled;
    return order < other.order;
  }
};

bool waiting(const InputQueue::State& e) {
  return detail::Task::front(e.arrived) != nullptr;
}

// Under both locks: the input due first, among the queues whose thread waits for one.
std::optional<Candidate> firstDue(const Inputs& g, int64_t now) {
  std::optional<Candidate> best;
  for (InputQueue::State* e : g.queues) {
    if (!waiting(*e)) continue;
    for (size_t k = 0; k < e->pending.size(); ++k) {
      const InputQueue::State::Pending& input = e->pending[k];
      const int64_t due = input.scheduled ? input.dueUs : g.paced ? pacedUs(g, input.arrived) : now;
      Candidate c{e, k, std::max(now, due), input.scheduled, input.order};
      if (!best || c.before(*best)) best = c;
    }
  }
  return best;
}

bool openAndWaiting(const Inputs& g) {
  for (const InputQueue::State* e : g.queues)
    if (e->open && waiting(*e)) return true;
  return false;
}

// Under both locks: the input is delivered, and the queue's thread is ready.
void deliver(detail::Core& c, const Candidate& chosen) {
  InputQueue::State& e = *chosen.queue;
  e.delivered = PostedInput{chosen.at, e.pending[chosen.input].tag};
  e.pending.erase(e.pending.begin() + static_cast<std::ptrdiff_t>(chosen.input));
  c.virtualNowUs.store(chosen.at, std::memory_order_relaxed);
  detail::Task& waiter = *detail::Task::front(e.arrived);
  detail::Task::unlink(e.arrived, waiter);
  detail::removeTimed(c, waiter);
  detail::makeReady(c, waiter);
}

// The first input due at or after the device time now, for the real clock's waits.
std::optional<InputQueue::State::Pending> takeDue(InputQueue::State& e, int64_t now,
                                                  int64_t& nextDue) {
  nextDue = kForever;
  size_t chosen = e.pending.size();
  for (size_t k = 0; k < e.pending.size(); ++k) {
    const InputQueue::State::Pending& input = e.pending[k];
    const int64_t due = input.scheduled ? input.dueUs : now;
    if (due <= now && (chosen == e.pending.size() || input.order < e.pending[chosen].order))
      chosen = k;
    if (due > now) nextDue = std::min(nextDue, due);
  }
  if (chosen == e.pending.size()) return std::nullopt;
  InputQueue::State::Pending input = e.pending[chosen];
  e.pending.erase(e.pending.begin() + static_cast<std::ptrdiff_t>(chosen));
  return input;
}

// Under both locks: waits for an input or for host time (`until`, none: as long as it takes)
// with neither lock held, so that no host thread waits for the scheduler's lock while the
// device idles; a thread made ready meanwhile ends the wait.
void idleWait(detail::Core& c, Inputs& g, std::unique_lock<std::mutex>& inputsLock,
              std::optional<Host::time_point> until) {
  c.idle = true;
  c.lock.unlock();
  if (until)
    g.posted.wait_until(inputsLock, *until);
  else
    g.posted.wait(inputsLock);
  inputsLock.unlock();
  c.lock.lock();
  inputsLock.lock();
  c.idle = false;
}

}  // namespace

namespace detail {

bool deliverInput(Core& c, int64_t next) {
  if (!gUsed.load(std::memory_order_acquire)) return false;
  Inputs& g = inputs();
  std::unique_lock lock(g.lock);
  for (;;) {
    const std::optional<Candidate> first =
        firstDue(g, c.virtualNowUs.load(std::memory_order_relaxed));
    if (first && first->at <= next) {  // before a deadline due at the same time
      if (!g.paced || pacedUs(g, Host::now()) >= first->at) {
        deliver(c, *first);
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
  Inputs& g = inputs();
  std::lock_guard lock(g.lock);
  g.posted.notify_all();
}

bool inputMayArrive(const Task& t) {
  if (!gUsed.load(std::memory_order_acquire)) return false;
  Inputs& g = inputs();
  std::lock_guard lock(g.lock);
  for (const InputQueue::State* e : g.queues)
    if (t.waitingOn == &e->arrived && (e->open || !e->pending.empty())) return true;
  return false;
}

}  // namespace detail

void paceToHost(double speed) {
  Inputs& g = inputs();
  std::lock_guard lock(g.lock);
  if (!detail::core().virtualTime) return;
  g.paced = true;
  g.speed = speed;
  g.hostAnchor = Host::now();
  g.deviceAnchorUs = nowUs();
  gUsed = true;
}

int64_t hostDeviceTimeUs() {
  Inputs& g = inputs();
  std::lock_guard lock(g.lock);
  if (!g.paced) return nowUs();
  return std::max(nowUs(), pacedUs(g, Host::now()));
}

InputQueue::InputQueue(const std::string& name) : state_(std::make_unique<State>()) {
  state_->label = "what comes in from outside (" + name + ")";
  Inputs& g = inputs();
  std::lock_guard lock(g.lock);
  g.queues.push_back(state_.get());
  gUsed = true;
}

InputQueue::~InputQueue() {
  Inputs& g = inputs();
  std::lock_guard lock(g.lock);
  std::erase(g.queues, state_.get());
}

void InputQueue::open() {
  std::lock_guard lock(inputs().lock);
  state_->open = true;
}

void InputQueue::close() {
  Inputs& g = inputs();
  std::lock_guard lock(g.lock);
  state_->open = false;
  g.posted.notify_all();
}

void InputQueue::post(uint64_t tag) {
  Inputs& g = inputs();
  std::unique_lock wait(state_->waitLock, std::defer_lock);
  const bool real = !detail::core().virtualTime;
  if (real) wait.lock();  // the real clock's waiter checks under it
  {
    std::lock_guard lock(g.lock);
    state_->pending.push_back({false, 0, Host::now(), ++g.liveOrder, tag});
    g.posted.notify_all();
  }
  if (real) state_->arrived.notifyOne();
}

void InputQueue::postAt(int64_t us, uint64_t order, uint64_t tag) {
  Inputs& g = inputs();
  std::unique_lock wait(state_->waitLock, std::defer_lock);
  const bool real = !detail::core().virtualTime;
  if (real) wait.lock();
  {
    std::lock_guard lock(g.lock);
    state_->pending.push_back({true, us, Host::time_point{}, order, tag});
    g.posted.notify_all();
  }
  if (real) state_->arrived.notifyOne();
}

PostedInput InputQueue::wait() {
  State& s = *state_;
  const WaitLabel label{s.label.c_str()};
  std::unique_lock lock(s.waitLock);
  if (!detail::core().virtualTime) {
    for (;;) {
      int64_t nextDue = kForever;
      {
        std::lock_guard g(inputs().lock);
        const int64_t now = nowUs();
        if (std::optional<State::Pending> input = takeDue(s, now, nextDue))
          return {now, input->tag};
      }
      s.arrived.waitUntil(lock, nextDue, label);
    }
  }
  for (;;) {
    {
      std::lock_guard g(inputs().lock);
      if (s.delivered) {
        const PostedInput input = *s.delivered;
        s.delivered.reset();
        return input;
      }
    }
    // Only the scheduler delivers an input, while this thread waits here.
    s.arrived.waitUntil(lock, kForever, label);
  }
}

}  // namespace ce::sched
