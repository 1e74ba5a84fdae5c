// The crash writer as a child process: its reports read from a pipe, killed on demand.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace reliability {

class WriterProcess {
 public:
  // Starts the writer on `folder`, its first write numbered `first`.
  WriterProcess(const std::filesystem::path& folder, uint32_t first);
  ~WriterProcess();
  WriterProcess(const WriterProcess&) = delete;
  WriterProcess& operator=(const WriterProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Until at least `count` writes are reported; false when the writer ended first or
  // `limit` passed.
  bool waitReports(size_t count, std::chrono::milliseconds limit);
  // SIGKILL, reaped, the pipe read to its end. Returns false when the writer had
  // already ended by itself (`exitStatus` tells how).
  bool kill();

  const std::vector<uint32_t>& reports() const { return reports_; }
  const std::string& exitStatus() const { return exitStatus_; }

 private:
  // Reads what the pipe holds, waiting at most `wait`; false at end of file.
  bool readReports(std::chrono::milliseconds wait);

  pid_t pid_ = -1;
  int pipe_ = -1;
  std::vector<uint8_t> pending_;
  std::vector<uint32_t> reports_;
  std::string exitStatus_;
};

}  // namespace reliability
