#include "trace_file.h"

#include <cerrno>
#include <cstring>

#include <ce/trace.h>

namespace ce::cesim {

bool TraceFile::open(const std::string& path, std::string& error) {
  if (path == "-") {
    file_ = stdout;
  } else {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
      error = "cesim: cannot write the trace " + path + ": " + std::strerror(errno);
      return false;
    }
    ownsFile_ = true;
  }
  // Flushed line by line: the trace must show everything up to a hang or a crash.
  removeSink_ = ce::trace::addSink([this](const ce::trace::Line& line) {
    std::string text = ce::trace::format(line) + "\n";
    std::lock_guard lock(mutex_);
    if (!file_) return;
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
  });
  return true;
}

void TraceFile::close() {
  if (removeSink_) removeSink_();
  removeSink_ = nullptr;
  std::lock_guard lock(mutex_);
  if (file_ && ownsFile_) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace ce::cesim
