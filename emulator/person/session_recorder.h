// --record: what a person does at the device, written as a scenario while it happens, each
// line flushed at once, so that a crash or a kill still leaves every line up to it.
// Replayed on the virtual clock the file repeats the session: every action at the device
// time it came at, but for what a `run` line waits for its program's first window.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

namespace ce::cesim {

class SessionRecorder {
 public:
  ~SessionRecorder();

  // Opens FILE; its first lines say how it was made and how to replay it. False with a
  // message naming the file.
  bool open(const std::filesystem::path& file, const std::string& howMade,
            const std::string& howToReplay, std::string& error);

  // The person's own actions, at the device time they happen.
  void press(int x, int y);
  void move(int x, int y);
  void release();
  void key(uint8_t virtualKey, bool alt, bool shift);
  void run(const std::string& cePath);  // a program started from the Start menu
  void shot(const std::string& file);   // a screenshot taken with F12

  // A scenario or console line: as it starts, and when it has ended.
  void typed(const std::string& line);
  void finished();

  // False once a line could not be written; `problem` says which file and why.
  bool good(std::string& problem) const;

 private:
  // Under the lock: the wait up to now, then the line, which takes `replayUs` in a replay.
  void writeLocked(const std::string& line, int64_t replayUs);

  mutable std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  int64_t replayAtUs_ = 0;  // device time at which the replay has done every line so far
  int64_t startedUs_ = 0;   // of the line that runs now
  int lastX_ = -1, lastY_ = -1;
  std::string problem_;
};

}  // namespace ce::cesim
