// key and click: a keyboard and a mouse, so they work with no controller plugged.
#include <windows.h>

#include <ce/utf8.h>
#include <ce/windows_host.h>

#include "machine/device_time.h"
#include "lines/failure_hints.h"
#include "lines/line_handlers.h"
#include "person/pointer_input.h"
#include "lines/window_summary.h"

namespace ce::cesim {

Outcome perform(Session&, const sc::Key& line) {
  auto press = [](BYTE vk, bool down) { keybd_event(vk, 0, down ? 0 : KEYEVENTF_KEYUP, 0); };
  if (line.alt) press(VK_MENU, true);
  if (line.shift) press(VK_SHIFT, true);
  press(line.virtualKey, true);
  press(line.virtualKey, false);
  if (line.shift) press(VK_SHIFT, false);
  if (line.alt) press(VK_MENU, false);
  return std::nullopt;
}

namespace {
// A button that is being put up is given this long to become visible.
constexpr uint32_t kButtonAppearMs = 1000;
}  // namespace

Outcome perform(Session&, const sc::Click& line) {
  std::u16string text = ce::text::fromUtf8(line.text);
  std::optional<POINT> centre;
  Waited waited = waitUntil([&] { return (centre = ce::windows::buttonCenter(text)).has_value(); },
                            kButtonAppearMs);
  if (!centre) {
    return failed("expected a visible button \"" + line.text + "\", found " + buttonSummary() +
                  buttonNearMiss(line.text) + stuckSuffix(waited));
  }
  int x = static_cast<int>(centre->x);
  int y = static_cast<int>(centre->y);
  mouseAt(0, x, y);
  mouseAt(MOUSEEVENTF_LEFTDOWN, x, y);
  mouseAt(MOUSEEVENTF_LEFTUP, x, y);
  return std::nullopt;
}

}  // namespace ce::cesim
