#include "lines/window_summary.h"

#include <ce/utf8.h>
#include <ce/windows_host.h>

namespace ce::cesim {
namespace {

// "\"Touch Utility\" (Dialog), \"\" (HHTaskBar)"; empty when no window is on screen.
std::string visibleWindows() {
  std::string out;
  for (const ce::windows::Info& w : ce::windows::list()) {
    if (w.parent || !w.visible) continue;
    out += (out.empty() ? "" : ", ") +
           ("\"" + ce::text::toUtf8(w.title) + "\" (" + ce::text::toUtf8(w.className) + ")");
  }
  return out;
}

}  // namespace

std::string windowSummary() {
  std::string windows = visibleWindows();
  return windows.empty() ? "no window on screen" : "windows on screen: " + windows;
}

std::string buttonSummary() {
  std::vector<std::u16string> texts = ce::windows::buttonTexts();
  std::string out =
      texts.empty() ? "no visible button" : (texts.size() == 1 ? "the button " : "the buttons ");
  for (size_t i = 0; i < texts.size(); ++i)
    out += (i ? ", \"" : "\"") + ce::text::toUtf8(texts[i]) + "\"";
  std::string windows = visibleWindows();
  return out + (windows.empty() ? " (and no window on screen)"
                                : " (and the windows on screen: " + windows + ")");
}

}  // namespace ce::cesim
