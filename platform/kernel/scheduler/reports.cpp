// What the scheduler tells of the device: whether it is stuck, the seed's stalls, the
// hand-overs, and the stop of a device that cannot go on.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/scheduler/internals.h"

namespace ce::sched {

using namespace detail;

namespace {

const char* stateName(TaskState state) {
  switch (state) {
    case TaskState::created:
    case TaskState::ready:
      return "ready";
    case TaskState::running:
      return "running";
    case TaskState::blocked:
      return "blocked";
    case TaskState::done:
      return "ended";
  }
  return "?";
}

std::string hex(uintptr_t value) {
  char text[24];
  std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// The thread that holds what `t` waits for (a critical section), 0 for none.
uint32_t heldBy(const Task& t) {
  return t.waitingOn ? t.waitingOn->owner() : 0;
}

std::mutex& stopLock() {
  static std::mutex& m = *new std::mutex;
  return m;
}

std::function<void(const std::string&)>& stopHandler() {
  static auto& h = *new std::function<void(const std::string&)>;
  return h;
}

}  // namespace

namespace detail {

std::string threadName(const Task& t) {
  return "thread " + std::to_string(t.threadId) + " \"" + t.name + "\"";
}

std::string describeTasks(Core& c) {
  std::string text;
  const int64_t now = c.virtualNowUs.load(std::memory_order_relaxed);
  for (const Task* t : c.tasks) {
    const int own = t->priority.load();
    text += "  " + threadName(*t) + " (priority " + std::to_string(own);
    if (t->effectivePriority() < own)
      text += ", raised to " + std::to_string(t->effectivePriority()) +
              " by a thread waiting for a critical section it holds";
    text += "): " + std::string(stateName(t->state));
    if (t->state == TaskState::blocked) {
      text += std::string(" in ") + (t->label.what ? t->label.what : "a wait");
      if (t->label.object) text += " on " + hex(t->label.object);
      if (const uint32_t owner = heldBy(*t)) text += ", held by thread " + std::to_string(owner);
      text += t->inTimed ? ", due in " + std::to_string((t->deadline - now) / 1000) + " ms"
                         : ", no time-out";
    }
    text += "\n";
  }
  return text;
}

bool someThreadWaitsForAHeldSection(const Core& c) {
  for (const Task* t : c.tasks)
    if (t->state == TaskState::blocked && heldBy(*t) != 0) return true;
  return false;
}

[[noreturn]] void stop(const std::string& why) {
  std::lock_guard once(stopLock());
  if (auto& handler = stopHandler()) handler(why);
  std::fprintf(stderr, "%s\n", why.c_str());
  std::fflush(stderr);
  std::_Exit(kStoppedStatus);
}

}  // namespace detail

Stuck stuckReport() {
  Core& c = core();
  if (!c.virtualTime) return {};
  Task& me = self();
  std::lock_guard lock(c.lock);
  for (Task* t : c.tasks) {
    if (t == &me) continue;
    if (t->state != TaskState::blocked) return {};
    if ((t->inTimed && (!t->housekeeping || t->seedDelayed)) || inputMayArrive(*t)) return {};
  }
  return {true, someThreadWaitsForAHeldSection(c), describeTasks(c)};
}

std::string stallsSoFar() {
  constexpr size_t kNamed = 10;
  Core& c = core();
  std::lock_guard lock(c.lock);
  const std::vector<Stall>& met = c.stalls;
  std::string text;
  const size_t first = met.size() > kNamed ? met.size() - kNamed : 0;
  for (size_t i = first; i < met.size(); ++i) {
    char at[32];
    std::snprintf(at, sizeof(at), "%.3f", static_cast<double>(met[i].startUs) / 1e6);
    text += std::string(text.empty() ? "" : "; ") + "thread " + std::to_string(met[i].threadId) +
            " \"" + met[i].name + "\" held off at " + at + " s for " +
            std::to_string(met[i].lengthUs / 1000) + " ms";
  }
  if (first > 0) text += " (and " + std::to_string(first) + " before)";
  return text;
}

uint64_t handOvers() {
  return core().handOvers.load(std::memory_order_relaxed);
}

void onStop(std::function<void(const std::string& why)> handler) {
  std::lock_guard once(stopLock());
  stopHandler() = std::move(handler);
}

}  // namespace ce::sched
