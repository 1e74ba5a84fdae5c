#include "interactive/console_input.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "script/scenario_file.h"

namespace ce::cesim {

// Shared with the reading thread, which may still block in a read when the console ends.
struct ConsoleInput::Shared {
  int fd = -1;
  ce::sched::InputQueue* queue = nullptr;
  std::mutex lock;
  std::condition_variable taken;
  std::optional<ConsoleLine> line;  // posted, not yet taken
  uint64_t tag = 0;
  bool stopped = false;
};

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr size_t kKeptOfALongLine = 200;

// Hands a whole line over and waits until the device has taken it; false once the console
// has ended.
bool handOver(ConsoleInput::Shared& s, ConsoleLine line) {
  std::unique_lock lock(s.lock);
  if (s.stopped) return false;
  s.line = std::move(line);
  const uint64_t tag = ++s.tag;
  lock.unlock();
  s.queue->post(tag);
  lock.lock();
  s.taken.wait(lock, [&] { return !s.line || s.stopped; });
  return !s.stopped;
}

void readLines(const std::shared_ptr<ConsoleInput::Shared>& shared) {
  ConsoleInput::Shared& s = *shared;
  ConsoleLine line;
  bool skipping = false;  // the rest of a line handed over as too long
  std::string chunk(kChunk, '\0');
  for (;;) {
    const ssize_t n = ::read(s.fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (std::string_view rest(chunk.data(), static_cast<size_t>(n)); !rest.empty();) {
      const size_t end = rest.find('\n');
      const std::string_view part = rest.substr(0, end);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      if (skipping) {
        skipping = end == std::string_view::npos;
        continue;
      }
      if (line.text.size() + part.size() > kMaxScenarioBytes) {
        // Said at once, for a line that may never end; its rest goes unread.
        line.tooLong = true;
        line.text.append(part.substr(0, kKeptOfALongLine));
        line.text.resize(kKeptOfALongLine);
        skipping = end == std::string_view::npos;
      } else {
        line.text.append(part);
        if (end == std::string_view::npos) continue;
      }
      if (!handOver(s, std::move(line))) return;
      line = ConsoleLine{};
    }
  }
  // The end of the input, after a last line without its end of line.
  if (!line.text.empty() && !handOver(s, std::move(line))) return;
  ConsoleLine end;
  end.end = true;
  handOver(s, std::move(end));
}

}  // namespace

ConsoleInput::ConsoleInput(std::FILE* input, ce::sched::InputQueue& queue)
    : shared_(std::make_shared<Shared>()) {
  shared_->fd = fileno(input);
  shared_->queue = &queue;
  queue.open();
  std::thread([shared = shared_] { readLines(shared); }).detach();
}

ConsoleInput::~ConsoleInput() {
  shared_->queue->close();
  std::lock_guard lock(shared_->lock);
  shared_->stopped = true;
  shared_->taken.notify_all();
}

ConsoleLine ConsoleInput::take(uint64_t tag) {
  std::lock_guard lock(shared_->lock);
  ConsoleLine line;
  if (shared_->line && shared_->tag == tag) {
    line = std::move(*shared_->line);
    shared_->line.reset();
  }
  shared_->taken.notify_all();
  return line;
}

}  // namespace ce::cesim
