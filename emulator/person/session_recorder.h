// --record: a live session written as a scenario while it happens, each line flushed at
// once, so that a crash or a kill still leaves every line up to it. Each thing that came in
// from outside (a console line, the window's pen and keys, the session's end) is written
// with the device time it came in at, "at 12.345678 console:3: plug 7643 1", and with where
// it came from, as the trace names it; the scenario's own lines are written with where they
// came from. Replayed on the virtual clock the file repeats the session exactly.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace ce::cesim {

class SessionRecorder {
 public:
  ~SessionRecorder();

  // Opens FILE; its first lines say how it was made and how to replay it (`howToReplay`
  // may hold several lines). False with a message naming the file.
  bool open(const std::filesystem::path& file, const std::string& howMade,
            const std::string& howToReplay, std::string& error);

  // A line as it starts: "WHERE: TEXT", after "at S " when it came in at device time S.
  void line(std::optional<int64_t> atUs, const std::string& where, const std::string& text);
  // A line for the reader only.
  void comment(const std::string& text);

  // False once a line could not be written; `problem` says which file and why.
  bool good(std::string& problem) const;

 private:
  void writeLocked(const std::string& line);

  mutable std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  std::string problem_;
};

// "12.345678": seconds of device time to the microsecond, as `at` reads them.
std::string deviceSeconds(int64_t us);

}  // namespace ce::cesim
