// Ways to pass one processor between two device threads, each beside the bare futex hand-over
// the virtual processor uses, measured in the same run: what a standard condition variable
// costs instead, and what leaving the host's kernel (two contexts on one host thread) would buy.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <ucontext.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "futex_floor.h"

namespace {

constexpr int kRounds = 10000;  // two hand-overs each

// Two host threads on the caller's host processor take turns through one mutex and a
// condition variable each: the standard library's way to hand over.
double ConditionVariableHandOverNs() {
  const int processor = sched_getcpu();
  cpu_set_t before;
  sched_getaffinity(0, sizeof(before), &before);
  bench::KeepToProcessor(processor);
  std::mutex lock;
  std::condition_variable mineGiven, theirsGiven;
  bool mine = false, theirs = false;
  std::thread partner([&] {
    bench::KeepToProcessor(processor);
    std::unique_lock held(lock);
    for (int i = 0; i < kRounds; ++i) {
      theirsGiven.wait(held, [&] { return theirs; });
      theirs = false;
      mine = true;
      mineGiven.notify_one();
    }
  });
  const auto start = std::chrono::steady_clock::now();
  {
    std::unique_lock held(lock);
    for (int i = 0; i < kRounds; ++i) {
      theirs = true;
      theirsGiven.notify_one();
      mineGiven.wait(held, [&] { return mine; });
      mine = false;
    }
  }
  const auto end = std::chrono::steady_clock::now();
  partner.join();
  sched_setaffinity(0, sizeof(before), &before);
  return std::chrono::duration<double, std::nano>(end - start).count() / (2.0 * kRounds);
}

void BM_ConditionVariableHandOver(benchmark::State& state) {
  double ns = 0;
  for (auto _ : state) ns = ConditionVariableHandOverNs();
  bench::ReportAgainstTheFutexFloor(state, "vs_futex", ns);
}
BENCHMARK(BM_ConditionVariableHandOver)->UseRealTime()->Apply(bench::WithMinAndMax);

// Two contexts, each with a stack of its own, on the calling host thread: a switch saves
// one's registers and loads the other's without the host's scheduler. glibc's swapcontext
// still makes one system call per switch (it saves and sets the signal mask), so this is an
// upper bound of a switch that leaves the kernel out.
ucontext_t gMain, gPartner;

void PartnerContext() {
  for (;;) swapcontext(&gPartner, &gMain);
}

double ContextSwitchNs() {
  std::vector<char> stack(64 * 1024);
  getcontext(&gPartner);
  gPartner.uc_stack.ss_sp = stack.data();
  gPartner.uc_stack.ss_size = stack.size();
  gPartner.uc_link = nullptr;
  makecontext(&gPartner, PartnerContext, 0);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) swapcontext(&gMain, &gPartner);
  const auto end = std::chrono::steady_clock::now();
  // The partner waits in its loop; its stack goes with this call, never to be switched to.
  return std::chrono::duration<double, std::nano>(end - start).count() / (2.0 * kRounds);
}

void BM_ContextSwitch(benchmark::State& state) {
  double ns = 0;
  for (auto _ : state) ns = ContextSwitchNs();
  bench::ReportAgainstTheFutexFloor(state, "vs_futex", ns);
}
BENCHMARK(BM_ContextSwitch)->UseRealTime()->Apply(bench::WithMinAndMax);

}  // namespace
