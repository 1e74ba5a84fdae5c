// The runaway watch and the description of the device's threads for the stop reports.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "kernel/scheduler_internals.h"

namespace ce::sched::detail {
namespace {

constexpr auto kWatchPeriod = std::chrono::milliseconds(250);

// Ten seconds, or CE_TEST_RUNAWAY_SECONDS for the tests of the watch itself.
std::chrono::seconds runawayAfter() {
  const char* given = std::getenv("CE_TEST_RUNAWAY_SECONDS");
  return std::chrono::seconds(given && *given ? std::strtol(given, nullptr, 10) : 10);
}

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

std::string threadName(const Task& t) {
  return "thread " + std::to_string(t.threadId) + " \"" + t.name + "\"";
}

// Host time, not device time: this watches the host thread that should hand the processor
// back, whatever the device clock says.
void watch() {
  Core& c = core();
  const auto limit = runawayAfter();
  const Task* last = nullptr;
  uint64_t lastCalls = 0;
  auto since = std::chrono::steady_clock::now();
  for (;;) {
    std::this_thread::sleep_for(kWatchPeriod);
    std::unique_lock lock(c.lock);
    const Task* running = c.running;
    const uint64_t calls = running ? running->calls.load() : 0;
    const auto now = std::chrono::steady_clock::now();
    if (!running || running != last || calls != lastCalls) {
      last = running;
      lastCalls = calls;
      since = now;
      continue;
    }
    if (now - since < limit) continue;
    const char* lastCall = running->lastCall.load();
    std::string why = "runaway: the device " + threadName(*running) + " held the processor for " +
                      std::to_string(limit.count()) +
                      " s of host time without a platform call; its last platform call was " +
                      (lastCall ? lastCall : "none") + "\n" + describeTasks(c);
    lock.unlock();
    stop(why);
  }
}

}  // namespace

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
      if (const uint32_t owner = t->sectionOwner.load())
        text += ", held by thread " + std::to_string(owner);
      text += t->inTimed ? ", due in " + std::to_string((t->deadline - now) / 1000) + " ms"
                         : ", no time-out";
    }
    text += "\n";
  }
  return text;
}

void startRunawayWatch() {
  std::thread(watch).detach();
}

}  // namespace ce::sched::detail
