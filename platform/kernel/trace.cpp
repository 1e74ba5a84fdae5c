// The trace hands each line to the sinks in the order it was recorded and keeps a bounded
// window of the most recent ones.
#include <ce/clock.h>
#include <ce/trace.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

namespace ce::trace {
namespace {

// What a kept line costs against kKeptBytes.
size_t keptSize(const Line& line) {
  return sizeof(Line) + line.kind.size() + line.text.size();
}

struct State {
  std::mutex linesLock;
  std::deque<Line> lines;
  size_t keptBytes = 0;
  bool dropped = false;  // since the last clear
  // Held while sinks run, so every sink sees lines in recording order; recursive so a
  // sink may emit.
  std::recursive_mutex sinksLock;
  std::map<uint64_t, Sink> sinks;
  uint64_t nextSink = 1;
};

State& state() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static State& s = *new State;
  return s;
}

// The newest line is kept whatever its size.
void keep(State& s, Line line) {
  s.keptBytes += keptSize(line);
  s.lines.push_back(std::move(line));
  while (s.keptBytes > kKeptBytes && s.lines.size() > 1) {
    s.keptBytes -= keptSize(s.lines.front());
    s.lines.pop_front();
    s.dropped = true;
  }
}

}  // namespace

void emit(std::string_view kind, std::string_view text) {
  State& s = state();
  std::lock_guard delivery(s.sinksLock);
  Line line{ce::clock::nowMs(), std::string(kind), std::string(text)};
  std::unique_lock guard(s.linesLock);
  if (s.sinks.empty()) {
    keep(s, std::move(line));  // nobody else sees it: no copy
    return;
  }
  keep(s, line);
  guard.unlock();
  for (auto& [id, sink] : s.sinks) sink(line);
}

std::function<void()> addSink(Sink sink) {
  State& s = state();
  std::lock_guard guard(s.sinksLock);
  uint64_t id = s.nextSink++;
  s.sinks.emplace(id, std::move(sink));
  return [id] {
    State& st = state();
    std::lock_guard g(st.sinksLock);
    st.sinks.erase(id);
  };
}

std::vector<Line> lines() {
  State& s = state();
  std::lock_guard guard(s.linesLock);
  return {s.lines.begin(), s.lines.end()};
}

Search search(const std::function<bool(const Line&)>& match) {
  State& s = state();
  std::lock_guard guard(s.linesLock);
  for (const Line& line : s.lines) {
    if (match(line)) return {true, s.dropped};
  }
  return {false, s.dropped};
}

bool contains(std::string_view text) {
  Search found =
      search([&](const Line& line) { return line.text.find(text) != std::string::npos; });
  if (!found.found && found.olderDropped) {
    std::fprintf(stderr,
                 "ce::trace::contains(\"%.*s\"): not among the kept lines, and older lines are "
                 "no longer kept\n",
                 static_cast<int>(text.size()), text.data());
    std::abort();
  }
  return found.found;
}

void clear() {
  State& s = state();
  std::lock_guard guard(s.linesLock);
  s.lines.clear();
  s.keptBytes = 0;
  s.dropped = false;
}

std::string format(const Line& line) {
  return std::to_string(line.ms) + "\t" + line.kind + "\t" + line.text;
}

}  // namespace ce::trace
