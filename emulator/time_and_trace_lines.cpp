// wait and expect trace.
#include <ce/scheduler.h>
#include <ce/clock.h>
#include <ce/trace.h>

#include "device_time.h"
#include "line_handlers.h"

namespace ce::cesim {

Outcome perform(Session&, const sc::Wait& line) {
  ce::sched::sleep(line.ms);
  return std::nullopt;
}

// The echoes of the scenario's own lines are left out: they would match their own text.
Outcome perform(Session&, const sc::ExpectTrace& line) {
  auto seen = [&] {
    for (const ce::trace::Line& l : ce::trace::lines()) {
      if (l.kind != "scenario" && l.text.find(line.text) != std::string::npos) return true;
    }
    return false;
  };
  if (holds(seen)) return std::nullopt;
  return failed("expected a trace line containing \"" + line.text + "\", found none");
}

}  // namespace ce::cesim
