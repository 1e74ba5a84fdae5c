// A wait that blocks takes nothing from the heap: the platform's waits, and the hand-over of
// the processor they make, run on what the waiting threads already have. Nor does the trace
// keeping a line, once it holds as many as it keeps. A program of its own, since it counts
// every allocation of the process.
#include <ce/trace.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>

#include "virtual_clock.h"

namespace {
const bool kOnTheVirtualClock = UseTheVirtualClock();
std::atomic<bool> gCounting{false};
std::atomic<uint64_t> gAllocations{0};
std::atomic<int64_t> gHeapBytes{0};  // what the process holds from the heap
}  // namespace

// The replacements pair malloc with free themselves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
  if (void* block = std::malloc(size ? size : 1)) {
    gHeapBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(block)));
    return block;
  }
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
  if (block) gHeapBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)));
  std::free(block);
}

void operator delete(void* block, size_t) noexcept {
  operator delete(block);
}
#pragma GCC diagnostic pop

namespace {

DWORD WINAPI Echo(LPVOID events) {
  HANDLE* pair = static_cast<HANDLE*>(events);
  while (WaitForSingleObject(pair[0], INFINITE) == WAIT_OBJECT_0) {
    if (!EventModify(pair[1], EVENT_SET)) break;
  }
  return 0;
}

TEST(BlockingWait, TakesNothingFromTheHeap) {
  ASSERT_TRUE(kOnTheVirtualClock);
  HANDLE events[2] = {CreateEventW(nullptr, FALSE, FALSE, nullptr),
                      CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  HANDLE echo = CreateThread(nullptr, 0, Echo, events, 0, nullptr);
  auto roundTrip = [&] {
    EventModify(events[0], EVENT_SET);
    return WaitForSingleObject(events[1], 1000) == WAIT_OBJECT_0;
  };
  ASSERT_TRUE(roundTrip());  // the first waits may set up what every later one reuses
  gCounting = true;
  int trips = 0;
  for (int i = 0; i < 100; ++i) trips += roundTrip();
  Sleep(5);
  gCounting = false;
  EXPECT_EQ(trips, 100);
  EXPECT_EQ(gAllocations.load(), 0u);
  TerminateThread(echo, 0);
  CloseHandle(echo);
  CloseHandle(events[0]);
  CloseHandle(events[1]);
}

// A report's lines on a long run: the oldest ones dropped as new ones come, and the kept
// ones forgotten at once, as a test or benchmark clears the trace between its steps.
TEST(TraceLines, KeptWithoutTheHeapOnceTheWindowIsFull) {
  const std::string text(40, '.');
  auto emitMany = [&](size_t bytes) {
    for (size_t emitted = 0; emitted < bytes; emitted += text.size())
      ce::trace::emit("pointer", text);
  };
  ce::trace::clear();
  emitMany(2 * ce::trace::kKeptBytes);  // the first window may take what later ones reuse
  gCounting = true;
  emitMany(ce::trace::kKeptBytes / 4);
  ce::trace::clear();
  emitMany(ce::trace::kKeptBytes / 4);
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0u);
  EXPECT_TRUE(ce::trace::contains(text));
  ce::trace::clear();
}

// The slots of gone lines keep their room for later ones, but no more of it than the trace
// keeps lines: a window of many short lines, then long ones through every slot.
TEST(TraceLines, RoomKeptForLaterLinesIsBounded) {
  ce::trace::clear();
  for (size_t bytes = 0; bytes < 2 * ce::trace::kKeptBytes; bytes += sizeof(ce::trace::Line))
    ce::trace::emit("usb", "");
  const int64_t before = gHeapBytes.load();
  const std::string text(200, '.');
  for (size_t bytes = 0; bytes < 8 * ce::trace::kKeptBytes; bytes += text.size())
    ce::trace::emit("pointer", text);
  const int64_t grown = gHeapBytes.load() - before;
  ce::trace::clear();
  // The kept lines' text, and as much again at most in room kept for later lines.
  EXPECT_LE(grown, static_cast<int64_t>(2 * ce::trace::kKeptBytes + ce::trace::kKeptBytes / 4));
}

}  // namespace
