#include <ce/live_counts.h>

#include <mutex>

namespace ce::live {
namespace {

std::mutex& lock() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static std::mutex& m = *new std::mutex;
  return m;
}

std::map<std::string, int64_t, std::less<>>& counts() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static auto& c = *new std::map<std::string, int64_t, std::less<>>;
  return c;
}

thread_local int64_t gdiObjectsHere = 0;

}  // namespace

void adjust(std::string_view name, int64_t delta) {
  if (name == "gdi-objects") gdiObjectsHere += delta;
  std::lock_guard guard(lock());
  auto it = counts().find(name);
  if (it == counts().end()) it = counts().emplace(std::string(name), 0).first;
  it->second += delta;
}

int64_t count(std::string_view name) {
  std::lock_guard guard(lock());
  auto it = counts().find(name);
  return it == counts().end() ? 0 : it->second;
}

std::map<std::string, int64_t> all() {
  std::lock_guard guard(lock());
  return {counts().begin(), counts().end()};
}

int64_t gdiObjectsOfThisThread() {
  return gdiObjectsHere;
}

}  // namespace ce::live
