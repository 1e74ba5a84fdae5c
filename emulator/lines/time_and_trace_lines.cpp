// wait, print and expect trace.
#include <ce/scheduler.h>
#include <ce/clock.h>

#include <cstdio>

#include "machine/device_time.h"
#include "lines/failure_hints.h"
#include "lines/line_handlers.h"
#include "lines/trace_watch.h"

namespace ce::cesim {

Outcome perform(Session&, const sc::Print& line) {
  std::printf("%s\n", line.text.c_str());
  // Stdout is usually buffered in blocks when it is a pipe or file, so without the flush the text
  // could appear long after the line ran.
  std::fflush(stdout);
  return std::nullopt;
}

Outcome perform(Session&, const sc::Wait& line) {
  ce::sched::sleep(line.ms);
  return std::nullopt;
}

Outcome perform(Session& s, const sc::ExpectTrace& line) {
  ce::trace::Search seen;
  // The result is assigned inside the condition, so after a failure it still holds the last search
  // and tells whether older lines were dropped.
  if (holds([&] { return (seen = s.traceWatch.seen(line.text)).found; })) return std::nullopt;
  std::string message = "expected a trace line containing \"" + line.text + "\", found none";
  if (seen.olderDropped) message += " among the lines still kept (older ones are not kept)";
  if (needsTheDriver(line.text)) message += missingDriverHint();
  return failed(message);
}

}  // namespace ce::cesim
