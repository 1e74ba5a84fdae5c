// plug, unplug, panel and expect param.
#include <cstdio>

#include "machine/device_time.h"
#include "lines/failure_hints.h"
#include "lines/line_handlers.h"

namespace ce::cesim {

Outcome perform(Session& s, const sc::Plug& line) {
  if (s.controller.plugged())
    return failed("expected no controller plugged, found one (unplug first)");
  return s.controller.plug(
      PlugRequest{line.vendor, line.product, line.faults, s.panel, s.stateDir});
}

Outcome perform(Session& s, const sc::Unplug&) {
  if (!s.controller.plugged()) return failed("expected a plugged controller, found none");
  s.controller.unplug();
  return std::nullopt;
}

Outcome perform(Session& s, const sc::Panel& line) {
  // This only stores the choice in the session. It reaches the controller with the next plug, so
  // the panel line has to come before that plug.
  s.panel = PanelChoice{line.profile, line.noise};
  return std::nullopt;
}

Outcome perform(Session& s, const sc::ExpectParam& line) {
  std::optional<uint16_t> value;
  // The assignment inside the condition keeps the last value read for the messages below. An empty
  // value never equals a number, so a missing controller fails the check and is told apart
  // afterwards.
  if (holds([&] { return (value = s.controller.parameter(line.index)) == line.value; })) {
    return std::nullopt;
  }
  if (!value) return failed("expected a plugged controller, found none");
  char text[96];
  std::snprintf(text, sizeof text, "expected parameter %02X = %04X, found %04X", line.index,
                line.value, *value);
  return failed(text + missingDriverHint());
}

}  // namespace ce::cesim
