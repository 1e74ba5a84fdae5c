#include "lines/touched_windows.h"

#include <ce/utf8.h>

namespace ce::cesim {
namespace {

constexpr DWORD kButtonDown = 0x0002;  // MOUSEEVENTF_LEFTDOWN

// A press there works nothing: the desktop, or the taskbar beside its Start button.
bool worksNothing(const ce::windows::Press& p) {
  if (p.top.className == u"Desktop") return true;
  // The target equals the top window only on the bare bar; a press on a child of it, such as the
  // Start button, counts.
  return p.top.className == u"HHTaskBar" && p.target.hwnd == p.top.hwnd;
}

std::string named(const ce::windows::Info& w) {
  return "\"" + ce::text::toUtf8(w.title) + "\" (" + ce::text::toUtf8(w.className) + ")";
}

}  // namespace

TouchedWindows::TouchedWindows() {
  removeObserver_ =
      ce::windows::observePointer([this](DWORD flags, int x, int y) { take(flags, x, y); });
}

TouchedWindows::~TouchedWindows() {
  // The callback captures this, so it has to be removed before the members are destroyed.
  removeObserver_();
}

void TouchedWindows::startTouch() {
  std::lock_guard lock(mutex_);
  armed_ = true;
  press_.reset();
}

void TouchedWindows::endTouch() {
  std::lock_guard lock(mutex_);
  armed_ = false;
  if (press_ && !worksNothing(*press_)) pressed_.push_back(*press_);
  press_.reset();
}

// The touch's first event with the button down, as the window system is about to take it.
void TouchedWindows::take(DWORD flags, int x, int y) {
  if (!(flags & kButtonDown)) return;
  std::lock_guard lock(mutex_);
  if (!armed_) return;
  // Disarming leaves later button-down events of the same touch out.
  armed_ = false;
  press_ = ce::windows::pressAt(x, y);
}

std::vector<std::string> TouchedWindows::summary(int touches) const {
  std::lock_guard lock(mutex_);
  if (pressed_.empty()) return {};
  struct Window {
    ce::windows::Info info;
    size_t touches = 0;
    size_t caption = 0;
    std::vector<std::pair<std::string, size_t>> buttons;  // text, touches, as first pressed
  };
  std::vector<Window> windows;
  for (const ce::windows::Press& p : pressed_) {
    auto w = std::find_if(windows.begin(), windows.end(),
                          [&](const Window& k) { return k.info.hwnd == p.top.hwnd; });
    if (w == windows.end()) w = windows.insert(windows.end(), Window{p.top, 0, 0, {}});
    ++w->touches;
    if (p.caption) ++w->caption;
    if (p.target.hwnd == p.top.hwnd || p.target.className != u"BUTTON") continue;
    const std::string text = ce::text::toUtf8(p.target.title);
    auto b = std::find_if(w->buttons.begin(), w->buttons.end(),
                          [&](const auto& k) { return k.first == text; });
    if (b == w->buttons.end()) b = w->buttons.insert(w->buttons.end(), {text, 0});
    ++b->second;
  }
  const bool one = pressed_.size() == 1;
  std::vector<std::string> lines{
      std::to_string(pressed_.size()) + " of the " + std::to_string(touches) +
      " touches landed on " +
      (one ? "a window, which may have acted on it:" : "windows, which may have acted on them:")};
  for (const Window& w : windows) {
    std::string line = std::to_string(w.touches) + " on " + named(w.info);
    for (const auto& [text, n] : w.buttons)
      line += ", " + std::to_string(n) + " of them on its button \"" + text + "\"";
    if (w.caption) line += ", " + std::to_string(w.caption) + " of them on its caption";
    lines.push_back(line);
  }
  return lines;
}

}  // namespace ce::cesim
