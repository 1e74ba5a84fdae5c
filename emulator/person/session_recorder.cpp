/*
 * Writes a session to a text file line by line, with one mutex keeping lines from different
 * threads whole. Public methods take the lock and hand finished lines to writeLocked, which
 * flushes each one. The first write error is kept in problem_ and stops further writing; good
 * reports it later.
 */
#include "person/session_recorder.h"

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace ce::cesim {
namespace {

// Where a line came from, as the parser reads it back: quoted when it holds a blank.
std::string originWord(const std::string& where) {
  if (where.find_first_of(" \t#") == std::string::npos) return where + ":";
  // Quotes inside the name would end the quoted word early, so they are dropped.
  std::string inner = where;
  std::erase(inner, '"');
  return "\"" + inner + "\":";
}

}  // namespace

std::string deviceSeconds(int64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(us / 1'000'000),
                static_cast<long long>(us % 1'000'000));
  return text;
}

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
  writeLocked("# A session recorded by " + howMade);
  std::string rest = howToReplay;
  // Each pass takes one line off the front; without a newline left, npos makes substr and erase
  // take the whole rest.
  for (size_t end; !rest.empty(); rest.erase(0, end == std::string::npos ? end : end + 1)) {
    end = rest.find('\n');
    writeLocked("# " + rest.substr(0, end));
  }
  return problem_.empty();
}

void SessionRecorder::line(std::optional<int64_t> atUs, const std::string& where,
                           const std::string& text) {
  std::lock_guard lock(mutex_);
  writeLocked((atUs ? "at " + deviceSeconds(*atUs) + " " : std::string()) + originWord(where) +
              " " + text);
}

void SessionRecorder::comment(const std::string& text) {
  std::lock_guard lock(mutex_);
  // The <= lets an empty text still write one bare comment line.
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    writeLocked("# " + text.substr(at, end - at));
    at = end + 1;
  }
}

// The caller holds mutex_, which is not recursive. Before open succeeds this does nothing.
void SessionRecorder::writeLocked(const std::string& line) {
  if (!file_ || !problem_.empty()) return;
  std::fprintf(file_, "%s\n", line.c_str());
  if (std::fflush(file_) != 0 || std::ferror(file_))
    problem_ = "cesim: cannot write the recording " + path_.string() + ": " + std::strerror(errno);
}

bool SessionRecorder::good(std::string& problem) const {
  std::lock_guard lock(mutex_);
  problem = problem_;
  return problem_.empty();
}

}  // namespace ce::cesim
