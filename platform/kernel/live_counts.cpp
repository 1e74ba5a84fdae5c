#include <ce/live_counts.h>

#include <mutex>

namespace ce::live {
namespace {

std::mutex& lock() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static std::mutex& m = *new std::mutex;
  return m;
}

// The lock guards the table; a count itself is atomic, so a Counter adjusts it without
// the lock. A count, once there, stays where it is (a map's nodes do not move).
std::map<std::string, std::atomic<int64_t>, std::less<>>& counts() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static auto& c = *new std::map<std::string, std::atomic<int64_t>, std::less<>>;
  return c;
}

// Under lock().
std::atomic<int64_t>& entry(std::string_view name) {
  auto it = counts().find(name);
  if (it == counts().end()) it = counts().try_emplace(std::string(name), 0).first;
  return it->second;
}

thread_local int64_t gdiObjectsHere = 0;

}  // namespace

void adjust(std::string_view name, int64_t delta) {
  if (name == "gdi-objects") gdiObjectsHere += delta;
  std::lock_guard guard(lock());
  entry(name) += delta;
}

int64_t count(std::string_view name) {
  std::lock_guard guard(lock());
  auto it = counts().find(name);
  return it == counts().end() ? 0 : it->second.load();
}

std::map<std::string, int64_t> all() {
  std::lock_guard guard(lock());
  std::map<std::string, int64_t> out;
  for (const auto& [name, value] : counts()) out.emplace(name, value.load());
  return out;
}

Counter::Counter(std::string_view name) {
  std::lock_guard guard(lock());
  value_ = &entry(name);
}

int64_t gdiObjectsOfThisThread() {
  return gdiObjectsHere;
}

}  // namespace ce::live
