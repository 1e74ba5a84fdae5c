/*
 * Records the watched counts at construction and later reports how they differ, so an instance
 * must be built before the objects under test exist.
 */
#include "live_objects.h"

#include <ce/live_counts.h>

#include <windows.h>

namespace campaign {
namespace {
const char* const kWatched[] = {"threads",
                                "events",
                                "pipes",
                                "transfers",
                                "stream-devices",
                                "device-handles",
                                "usb-unknown-handles"};
constexpr DWORD kThreadEndMs = 10000;  // device time
}  // namespace

LiveObjects::LiveObjects() {
  for (const char* name : kWatched) baseline_[name] = ce::live::count(name);
}

// The name must be one of kWatched: at() throws for any other.
int64_t LiveObjects::above(const char* name) const {
  return ce::live::count(name) - baseline_.at(name);
}

std::string LiveObjects::leftOver() const {
  const DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps past zero.
  while (ce::live::count("threads") > baseline_.at("threads") &&
         GetTickCount() - start < kThreadEndMs)
    Sleep(1);
  std::string text;
  for (const char* name : kWatched) {
    const int64_t extra = ce::live::count(name) - baseline_.at(name);
    // A count below its baseline is listed too, with a negative number.
    if (extra == 0) continue;
    if (!text.empty()) text += ", ";
    text += std::string(name) + " " + std::to_string(extra);
  }
  return text;
}

}  // namespace campaign
