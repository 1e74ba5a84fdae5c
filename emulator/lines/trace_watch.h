// `expect trace`: whether a trace line so far contains a text. The echoes of the scenario's
// own lines are left out: they would match their own text.
#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <ce/trace.h>

#include "lines/text_set.h"
#include "script/scenario_script.h"

namespace ce::cesim {

// The texts a scenario expects are known before the device boots, so each trace line is
// matched against them as it is emitted: the answer for them needs neither the lines the
// trace no longer keeps nor a search that grows with the run, and a line costs its length
// however many texts are watched.
class TraceWatch {
 public:
  // Watches `texts` in every line emitted from now on, until destroyed.
  explicit TraceWatch(const std::vector<std::string>& texts);
  ~TraceWatch();
  TraceWatch(const TraceWatch&) = delete;
  TraceWatch& operator=(const TraceWatch&) = delete;

  // The texts of a scenario's `expect trace` lines.
  static std::vector<std::string> expectedIn(const ce::scenario::Script& script);

  // A watched text is answered from every line since the watch began; another one (not
  // known in advance) from the lines the trace still keeps, saying so when older ones were
  // dropped.
  ce::trace::Search seen(const std::string& text) const;

 private:
  void take(const ce::trace::Line& line);

  mutable std::mutex mutex_;
  TextSet watched_;
  std::function<void()> removeSink_;
};

}  // namespace ce::cesim
