/*
 * Writes trace lines to a file or standard output through a sink registered with ce::trace. The
 * mutex keeps close from ending the file under a running write. The first failure stops all later
 * writing and stays in failure_ until close hands it over.
 */
#include "machine/trace_file.h"

#include <cerrno>
#include <cstring>

namespace ce::cesim {

TraceFile::~TraceFile() {
  std::string unreported;
  close(unreported);
}

bool TraceFile::open(const std::string& path, std::string& error) {
  if (path == "-") {
    file_ = stdout;
    name_ = "to standard output";
  } else {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
      error = "cesim: cannot write the trace " + path + ": " + std::strerror(errno);
      return false;
    }
    ownsFile_ = true;
    name_ = path;
  }
  failure_.clear();
  // Registered last, so the first line already finds the file open.
  removeSink_ = ce::trace::addSink([this](const ce::trace::Line& line) { write(line); });
  return true;
}

// Flushed line by line: the trace must show everything up to a hang or a crash.
void TraceFile::write(const ce::trace::Line& line) {
  std::string text = ce::trace::format(line) + "\n";
  std::lock_guard lock(mutex_);
  if (!file_ || !failure_.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
    // Taken before building the message can change errno.
    const int error = errno;
    failed(error, " (lines from " + std::to_string(line.ms) + " ms on are missing)");
  }
}

void TraceFile::failed(int error, const std::string& missing) {
  failure_ = "cesim: cannot write the trace " + name_ + ": " + std::strerror(error) + missing;
}

bool TraceFile::close(std::string& error) {
  if (removeSink_) removeSink_();
  removeSink_ = nullptr;
  std::lock_guard lock(mutex_);
  if (file_) {
    const bool closed = ownsFile_ ? std::fclose(file_) == 0 : std::fflush(file_) == 0;
    // An earlier write failure is kept: it tells from which ms on lines are missing.
    if (!closed && failure_.empty()) failed(errno, "");
  }
  file_ = nullptr;
  ownsFile_ = false;
  error = failure_;
  failure_.clear();
  return error.empty();
}

}  // namespace ce::cesim
