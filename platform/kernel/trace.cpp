// The trace hands each line to the sinks in the order it was recorded and keeps a bounded
// window of the most recent ones.
#include <ce/clock.h>
#include <ce/trace.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace ce::trace {
namespace {

// What a kept line costs against kKeptBytes.
size_t keptSize(const Line& line) {
  return sizeof(Line) + line.kind.size() + line.text.size();
}

// What a string holds on the heap: nothing while its text fits in the string itself.
size_t heapRoom(const std::string& text) {
  const size_t inPlace = std::string().capacity();  // folded to a constant
  return text.capacity() > inPlace ? text.capacity() : 0;
}

size_t heapRoom(const Line& line) {
  return heapRoom(line.kind) + heapRoom(line.text);
}

// The kept lines, oldest first, in a ring of slots that outlive them: a new line is copied
// into a slot's strings, which already have room from the lines before it, so a long run
// keeps its lines without taking from the heap. The room the slots of gone lines keep is
// bounded like the kept lines: beyond kKeptBytes a gone line's room goes back to the heap.
class KeptLines {
 public:
  // The newest line is kept whatever its size.
  void keep(uint32_t ms, std::string_view kind, std::string_view text) {
    if (count_ == slots_.size()) grow();
    Line& slot = slots_[(first_ + count_) % slots_.size()];
    spareRoom_ -= heapRoom(slot);
    slot.ms = ms;
    slot.kind.assign(kind);
    slot.text.assign(text);
    ++count_;
    bytes_ += keptSize(slot);
    while (bytes_ > kKeptBytes && count_ > 1) {
      Line& oldest = slots_[first_];
      bytes_ -= keptSize(oldest);
      forget(oldest);
      first_ = (first_ + 1) % slots_.size();
      --count_;
      dropped_ = true;
    }
  }

  template <typename Visit>
  bool anyOf(Visit&& visit) const {
    for (size_t i = 0; i < count_; ++i)
      if (visit(slots_[(first_ + i) % slots_.size()])) return true;
    return false;
  }

  std::vector<Line> copy() const {
    std::vector<Line> kept;
    kept.reserve(count_);
    for (size_t i = 0; i < count_; ++i) kept.push_back(slots_[(first_ + i) % slots_.size()]);
    return kept;
  }

  bool dropped() const { return dropped_; }

  void clear() {
    for (size_t i = 0; i < count_; ++i) forget(slots_[(first_ + i) % slots_.size()]);
    first_ = count_ = bytes_ = 0;
    dropped_ = false;
  }

 private:
  void forget(Line& slot) {
    const size_t room = heapRoom(slot);
    if (spareRoom_ + room <= kKeptBytes) {
      spareRoom_ += room;
      return;
    }
    std::string().swap(slot.kind);
    std::string().swap(slot.text);
  }

  // Only when every slot holds a kept line (so none keeps spare room): the lines move, in
  // order, to the front.
  void grow() {
    std::vector<Line> larger(std::max<size_t>(64, 2 * slots_.size()));
    for (size_t i = 0; i < count_; ++i) larger[i] = std::move(slots_[(first_ + i) % slots_.size()]);
    slots_ = std::move(larger);
    first_ = 0;
  }

  std::vector<Line> slots_;
  size_t first_ = 0;
  size_t count_ = 0;
  size_t bytes_ = 0;
  size_t spareRoom_ = 0;  // the heap room of the slots that hold no kept line
  bool dropped_ = false;  // since the last clear
};

struct State {
  std::mutex linesLock;
  KeptLines lines;
  // Held while sinks run, so every sink sees lines in recording order; recursive so a
  // sink may emit.
  std::recursive_mutex sinksLock;
  std::map<uint64_t, Sink> sinks;
  uint64_t nextSink = 1;
  // Set under sinksLock. While it is 0 a line takes linesLock only: no sink can miss it, as
  // a sink added before the emit (in the emitting thread's view) has made it nonzero.
  std::atomic<size_t> sinkCount{0};
};

State& state() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static State& s = *new State;
  return s;
}

}  // namespace

void emit(std::string_view kind, std::string_view text) {
  State& s = state();
  if (s.sinkCount.load(std::memory_order_acquire) == 0) {
    std::lock_guard guard(s.linesLock);  // the time read under it, so kept lines stay in order
    s.lines.keep(ce::clock::nowMs(), kind, text);
    return;
  }
  std::lock_guard delivery(s.sinksLock);
  const Line line{ce::clock::nowMs(), std::string(kind), std::string(text)};
  {
    std::lock_guard guard(s.linesLock);
    s.lines.keep(line.ms, line.kind, line.text);
  }
  for (auto& [id, sink] : s.sinks) sink(line);
}

std::function<void()> addSink(Sink sink) {
  State& s = state();
  std::lock_guard guard(s.sinksLock);
  uint64_t id = s.nextSink++;
  s.sinks.emplace(id, std::move(sink));
  s.sinkCount.store(s.sinks.size(), std::memory_order_release);
  return [id] {
    State& st = state();
    std::lock_guard g(st.sinksLock);
    st.sinks.erase(id);
    st.sinkCount.store(st.sinks.size(), std::memory_order_release);
  };
}

std::vector<Line> lines() {
  State& s = state();
  std::lock_guard guard(s.linesLock);
  return s.lines.copy();
}

Search search(const std::function<bool(const Line&)>& match) {
  State& s = state();
  std::lock_guard guard(s.linesLock);
  return {s.lines.anyOf(match), s.lines.dropped()};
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
}

std::string format(const Line& line) {
  return std::to_string(line.ms) + "\t" + line.kind + "\t" + line.text;
}

}  // namespace ce::trace
