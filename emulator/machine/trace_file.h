// --trace FILE: every trace line written as it happens ("-" is standard output).
#pragma once
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include <ce/trace.h>

namespace ce::cesim {

class TraceFile {
 public:
  ~TraceFile();
  bool open(const std::string& path, std::string& error);
  // Ends the trace. False with a message naming the file when part of it could not be
  // written (a full disk): writing stopped at the first line that failed.
  bool close(std::string& error);

 private:
  void write(const ce::trace::Line& line);
  // Keeps the first failure to write; `missing` tells what the file lacks because of it.
  void failed(int error, const std::string& missing);

  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  std::string name_;     // the file as messages name it
  std::string failure_;  // empty while every write succeeded
  std::function<void()> removeSink_;
};

}  // namespace ce::cesim
