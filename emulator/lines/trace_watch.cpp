#include "lines/trace_watch.h"

#include <variant>

namespace ce::cesim {
namespace {

bool answers(const ce::trace::Line& line, std::string_view text) {
  return line.kind != "scenario" && line.text.find(text) != std::string::npos;
}

}  // namespace

// With no text to watch, no sink: the trace then keeps each line without a copy for it.
TraceWatch::TraceWatch(const std::vector<std::string>& texts) : watched_(texts) {
  if (!texts.empty())
    removeSink_ = ce::trace::addSink([this](const ce::trace::Line& line) { take(line); });
}

TraceWatch::~TraceWatch() {
  if (removeSink_) removeSink_();
}

std::vector<std::string> TraceWatch::expectedIn(const ce::scenario::Script& script) {
  std::vector<std::string> texts;
  for (const ce::scenario::Line& line : script.lines) {
    if (auto* expect = std::get_if<ce::scenario::ExpectTrace>(&line.command))
      texts.push_back(expect->text);
  }
  return texts;
}

void TraceWatch::take(const ce::trace::Line& line) {
  if (line.kind == "scenario") return;
  std::lock_guard lock(mutex_);
  watched_.scan(line.text);
}

ce::trace::Search TraceWatch::seen(const std::string& text) const {
  {
    std::lock_guard lock(mutex_);
    if (std::optional<size_t> watched = watched_.indexOf(text))
      return {watched_.seen(*watched), false};
  }
  return ce::trace::search([&](const ce::trace::Line& line) { return answers(line, text); });
}

}  // namespace ce::cesim
