/*
 * Joins the visible windows without a parent into one line, in the order the host lists them.
 */
#include "window_summary.h"

#include <ce/windows_host.h>

#include "wide_text.h"

namespace ce::cesim {

std::string windowSummary() {
  std::string out;
  for (const ce::windows::Info& w : ce::windows::list()) {
    if (w.parent || !w.visible) continue;
    // Testing the text itself keeps skipped windows from leaving a stray comma.
    out +=
        (out.empty() ? "" : ", ") + ("\"" + toUtf8(w.title) + "\" (" + toUtf8(w.className) + ")");
  }
  return out.empty() ? "no window on screen" : "windows on screen: " + out;
}

}  // namespace ce::cesim
