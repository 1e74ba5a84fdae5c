// --trace FILE: every trace line written as it happens ("-" is standard output).
#pragma once
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace ce::cesim {

class TraceFile {
 public:
  ~TraceFile() { close(); }
  bool open(const std::string& path, std::string& error);
  void close();

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  std::function<void()> removeSink_;
};

}  // namespace ce::cesim
