// The trace keeps every line and hands each to the sinks in the order it was recorded.
#include <ce/clock.h>
#include <ce/trace.h>

#include <map>
#include <mutex>

namespace ce::trace {
namespace {

struct State {
  std::mutex linesLock;
  std::vector<Line> lines;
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

}  // namespace

void emit(std::string_view kind, std::string_view text) {
  State& s = state();
  std::lock_guard delivery(s.sinksLock);
  Line line{ce::clock::nowMs(), std::string(kind), std::string(text)};
  {
    std::lock_guard guard(s.linesLock);
    s.lines.push_back(line);
  }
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
  return s.lines;
}

bool contains(std::string_view text) {
  State& s = state();
  std::lock_guard guard(s.linesLock);
  for (const Line& line : s.lines) {
    if (line.text.find(text) != std::string::npos) return true;
  }
  return false;
}

void clear() {
  State& s = state();
  std::lock_guard guard(s.linesLock);
  s.lines.clear();
}

std::string format(const Line& line) {
  return std::to_string(line.ms) + "\t" + line.kind + "\t" + line.text;
}

}  // namespace ce::trace
