#include "lines/screen_quiet.h"

#include <ce/clock.h>
#include <ce/scheduler.h>
#include <ce/screen.h>
#include <ce/utf8.h>
#include <ce/windows_host.h>

namespace ce::cesim {
namespace {

constexpr uint32_t kQuietDeviceMs = 100;
constexpr uint32_t kPollMs = 5;

}  // namespace

std::string windowSignature() {
  std::string s;
  for (const ce::windows::Info& w : ce::windows::list()) {
    if (w.parent) continue;
    s += std::to_string(reinterpret_cast<uintptr_t>(w.hwnd)) + (w.visible ? "+" : "-") +
         ce::text::toUtf8(w.title) + "\n";
  }
  return s;
}

bool waitForNewQuietScreen(const std::string& before, uint32_t deviceMs) {
  uint32_t start = ce::clock::nowMs();
  bool changed = false;
  std::string windows;
  uint64_t generation = 0;
  uint32_t quietSince = 0;
  // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps.
  while (ce::clock::nowMs() - start < deviceMs) {
    ce::sched::settle();
    std::string nowWindows = windowSignature();
    uint64_t nowGeneration = ce::screen::generation();
    if (nowWindows != windows || nowGeneration != generation) {
      windows = nowWindows;
      generation = nowGeneration;
      quietSince = ce::clock::nowMs();
      // Stays true once set, so a window seen to come and go again still counts as a change.
      changed = changed || windows != before;
    } else if (changed && ce::clock::nowMs() - quietSince >= kQuietDeviceMs) {
      return true;
    }
    ce::sched::sleep(kPollMs);
  }
  return false;
}

}  // namespace ce::cesim
