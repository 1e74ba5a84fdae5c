// A service thread that resumes in place: what it does, and when, is what its own host
// thread would do, without a hand-over of the processor to that host thread; and a step
// that would need a host thread of its own stops the device.
#include <ce/scheduler.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "virtual_clock.h"

namespace {

const bool kOnTheVirtualClock = UseTheVirtualClock();

constexpr int64_t kTickUs = 3000;

// A ticker, as a device model's timer is made: it wakes every 3 ms of device time and
// whenever it is poked, and notes the device time and the reason of each wake.
class Ticker {
 public:
  explicit Ticker(bool resumesInPlace)
      : thread_(
            "ticker", ce::sched::kHardwarePriority, [this] { run(); },
            resumesInPlace ? ce::sched::Resume{&wake_, [this] { return resume(); }}
                           : ce::sched::Resume{}) {}
  ~Ticker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      wake_.notifyAll();
    }
    thread_.join();
  }

  void poke() {
    std::lock_guard lock(mutex_);
    ++pokes_;
    wake_.notifyAll();
  }
  std::vector<std::pair<int64_t, char>> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  bool workDue() {
    const int64_t now = ce::sched::nowUs();
    if (pokes_ > 0) {
      --pokes_;
      seen_.emplace_back(now, 'p');
    } else if (now >= next_) {
      seen_.emplace_back(now, 't');
      next_ = now + kTickUs;
    } else {
      return false;
    }
    return true;
  }
  void run() {
    std::unique_lock lock(mutex_);
    next_ = ce::sched::nowUs() + kTickUs;
    while (!stopping_)
      if (!workDue()) wake_.waitUntil(lock, next_, {"the next tick"});
  }
  bool resume() {
    std::unique_lock lock(mutex_);
    while (!stopping_)
      if (!workDue() && wake_.park(lock, next_, {"the next tick"})) return true;
    return false;
  }

  std::mutex mutex_;
  ce::sched::Condition wake_;
  int pokes_ = 0;
  int64_t next_ = 0;
  bool stopping_ = false;
  std::vector<std::pair<int64_t, char>> seen_;
  ce::sched::ServiceThread thread_;  // last: it starts once everything else is there
};

struct TickerRun {
  std::vector<std::pair<int64_t, char>> seen;  // from the ticker's start
  uint64_t handOvers = 0;
};

// Pokes now and then between sleeps of odd lengths, so that ticks and pokes interleave.
TickerRun pokeAndSleep(bool resumesInPlace) {
  Ticker ticker(resumesInPlace);
  const int64_t start = ce::sched::nowUs();
  const uint64_t handOversBefore = ce::sched::handOvers();
  for (int i = 0; i < 20; ++i) {
    if (i % 3 == 0) ticker.poke();
    Sleep(1 + i % 5);
  }
  TickerRun run;
  run.handOvers = ce::sched::handOvers() - handOversBefore;
  for (auto [at, why] : ticker.seen()) run.seen.emplace_back(at - start, why);
  return run;
}

TEST(ResumeInPlace, DoesWhatTheThreadWouldAtTheSameDeviceTimesWithoutAHandOver) {
  ASSERT_TRUE(kOnTheVirtualClock);
  GetTickCount();  // the test's thread is a device thread from here on
  const TickerRun own = pokeAndSleep(false);
  const TickerRun inPlace = pokeAndSleep(true);
  EXPECT_EQ(inPlace.seen, own.seen);
  // 7 pokes and a tick every 3 ms over 60 ms.
  ASSERT_GE(own.seen.size(), 25u);
  // On its own host thread each wake of the ticker costs a hand-over at least; in place
  // only its start and its end do, which its own host thread runs.
  EXPECT_GE(own.handOvers, own.seen.size());
  EXPECT_EQ(inPlace.handOvers, 2u);
}

class ResumeStepStops : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A step that calls the platform could lose the processor in the middle, which only a
// host thread of its own can: the device stops and says which thread did it.
TEST_F(ResumeStepStops, WhenItCallsThePlatform) {
  EXPECT_EXIT(
      {
        GetTickCount();
        std::mutex m;
        ce::sched::Condition wake;
        ce::sched::ServiceThread stepper("stepper", ce::sched::kServicePriority,
                                         [&] {
                                           std::unique_lock lock(m);
                                           for (;;) wake.waitFor(lock, 1, {"a ms"});
                                         },
                                         {&wake, [&] {
                                            GetTickCount();
                                            std::unique_lock lock(m);
                                            return wake.park(lock, ce::sched::nowUs() + 1000,
                                                             {"a ms"});
                                          }});
        Sleep(5);
      },
      ::testing::ExitedWithCode(ce::sched::kStoppedStatus),
      "the resume step of thread [0-9]+ \"stepper\" called GetTickCount, which may lose the "
      "processor\n");
}

}  // namespace
