// Counts of live platform objects, so a test can prove that a teardown left nothing.
// Names in use: "handles", "events", "threads", "pipes", "transfers", "stream-devices",
// "device-handles" (open CreateFileW handles), "registry-keys" (open registry key handles),
// "windows", "timers", "gdi-objects", "dcs".
// One is not a count of objects but only grows: "usb-unknown-handles", the calls the USB
// stack refused for a handle it does not know (never given out, or already closed), so
// that a client closing or using what it no longer holds fails the tests that watch it.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace ce::live {

void adjust(std::string_view name, int64_t delta);
int64_t count(std::string_view name);
std::map<std::string, int64_t> all();

// A count adjusted with every report of a stream (the USB stack's transfers): looked up by
// name once, then adjusted without the lookup and its lock. Not for "gdi-objects", whose
// per-thread half only adjust() keeps.
class Counter {
 public:
  explicit Counter(std::string_view name);
  void adjust(int64_t delta) { value_->fetch_add(delta); }

 private:
  std::atomic<int64_t>* value_;  // in the table of counts, which is never destroyed
};

// GDI objects are also counted per host thread: a drawing operation must leave its
// thread's count where it found it.
int64_t gdiObjectsOfThisThread();

}  // namespace ce::live
