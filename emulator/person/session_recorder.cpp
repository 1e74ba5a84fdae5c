#include "person/session_recorder.h"

#include <cerrno>
#include <cstring>

#include <ce/scheduler.h>

#include "script/key_names.h"
#include "lines/pen_timing.h"

namespace ce::cesim {

SessionRecorder::~SessionRecorder() {
  if (file_) std::fclose(file_);
}

bool SessionRecorder::open(const std::filesystem::path& file, const std::string& howMade,
                           const std::string& howToReplay, std::string& error) {
  file_ = std::fopen(file.c_str(), "w");
  if (!file_) {
    error = "cesim: cannot write the recording " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  path_ = file;
  std::lock_guard lock(mutex_);
  std::fprintf(file_, "# A session recorded by %s\n# Replay it with %s\n", howMade.c_str(),
               howToReplay.c_str());
  std::fflush(file_);
  replayAtUs_ = ce::sched::nowUs();
  return true;
}

void SessionRecorder::writeLocked(const std::string& line, int64_t replayUs) {
  if (!file_ || !problem_.empty()) return;
  const int64_t waitMs = (ce::sched::nowUs() - replayAtUs_) / 1000;
  if (waitMs > 0) {
    std::fprintf(file_, "wait %lld\n", static_cast<long long>(waitMs));
    replayAtUs_ += waitMs * 1000;
  }
  std::fprintf(file_, "%s\n", line.c_str());
  replayAtUs_ += replayUs;
  if (std::fflush(file_) != 0 || std::ferror(file_))
    problem_ = "cesim: cannot write the recording " + path_.string() + ": " + std::strerror(errno);
}

void SessionRecorder::press(int x, int y) {
  std::lock_guard lock(mutex_);
  lastX_ = x;
  lastY_ = y;
  writeLocked("press " + std::to_string(x) + " " + std::to_string(y), 0);
}

void SessionRecorder::move(int x, int y) {
  std::lock_guard lock(mutex_);
  if (x == lastX_ && y == lastY_) return;
  lastX_ = x;
  lastY_ = y;
  writeLocked("move " + std::to_string(x) + " " + std::to_string(y), 0);
}

void SessionRecorder::release() {
  std::lock_guard lock(mutex_);
  writeLocked("release", int64_t{kLiftSettleMs} * 1000);  // the line's own settle
}

void SessionRecorder::key(uint8_t virtualKey, bool alt, bool shift) {
  std::optional<std::string> name = ce::scenario::keyNameOf(virtualKey);
  std::lock_guard lock(mutex_);
  if (!name) {
    char text[96];
    std::snprintf(text, sizeof text, "# a key the scenario language has no name for (0x%02X)",
                  virtualKey);
    writeLocked(text, 0);
    return;
  }
  writeLocked(std::string("key ") + (alt ? "Alt+" : "") + (shift ? "Shift+" : "") + *name, 0);
}

void SessionRecorder::run(const std::string& cePath) {
  std::lock_guard lock(mutex_);
  writeLocked("run \"" + cePath + "\"", 0);
}

void SessionRecorder::shot(const std::string& file) {
  std::lock_guard lock(mutex_);
  writeLocked("shot " + file, 0);
}

void SessionRecorder::typed(const std::string& line) {
  std::lock_guard lock(mutex_);
  startedUs_ = ce::sched::nowUs();
  writeLocked(line, 0);
}

void SessionRecorder::finished() {
  std::lock_guard lock(mutex_);
  // As long again in a replay: the person's next action came after it.
  replayAtUs_ += ce::sched::nowUs() - startedUs_;
}

bool SessionRecorder::good(std::string& problem) const {
  std::lock_guard lock(mutex_);
  problem = problem_;
  return problem_.empty();
}

}  // namespace ce::cesim
