/*
 * Runs the crash writer as a child whose standard output is a pipe, and turns the bytes it writes
 * into 32-bit reports. All reading goes through readReports: waitReports repeats it until enough
 * reports have come, and kill repeats it after reaping the child to collect the rest.
 */
#include "writer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace reliability {

WriterProcess::WriterProcess(const std::filesystem::path& folder, uint32_t first) {
  int fds[2];
  // Close-on-exec drops both ends in the child, while the copy made on its standard output stays
  // open. The parent closes its own write end as well, or reads would never see end of file.
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::string folderArg = folder.string();
  std::string firstArg = std::to_string(first);
  char* argv[] = {const_cast<char*>(CRASH_WRITER), folderArg.data(), firstArg.data(), nullptr};
  // A failed spawn leaves the pid unspecified; -1 keeps kill() from signalling a stray process.
  if (posix_spawn(&pid_, CRASH_WRITER, &actions, nullptr, argv, environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  pipe_ = fds[0];
}

WriterProcess::~WriterProcess() {
  if (pid_ > 0) kill();
  if (pipe_ >= 0) ::close(pipe_);
}

bool WriterProcess::readReports(std::chrono::milliseconds wait) {
  pollfd p{pipe_, POLLIN, 0};
  int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
  // A timeout or an interrupted poll is not the end of the pipe, so the caller may go on.
  if (ready <= 0) return ready == 0 || errno == EINTR;
  uint8_t buffer[4096];
  ssize_t n = ::read(pipe_, buffer, sizeof buffer);
  if (n < 0) return errno == EINTR;
  if (n == 0) return false;
  pending_.insert(pending_.end(), buffer, buffer + n);
  // A read can split a report: 10 bytes yield two values and leave 2 bytes pending for the next
  // read.
  size_t whole = pending_.size() / sizeof(uint32_t);
  for (size_t i = 0; i < whole; ++i) {
    uint32_t value;
    std::memcpy(&value, pending_.data() + i * sizeof value, sizeof value);
    reports_.push_back(value);
  }
  pending_.erase(pending_.begin(), pending_.begin() + whole * sizeof(uint32_t));
  return true;
}

bool WriterProcess::waitReports(size_t count, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (reports_.size() < count) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (!readReports(left)) return false;
  }
  return true;
}

bool WriterProcess::kill() {
  if (pid_ <= 0) return false;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Once reaped, the pid may be reused, so a second kill() or the destructor must not signal it.
  pid_ = -1;
  // Everything written before the kill is in the pipe; its end is the end of the reports.
  while (readReports(std::chrono::milliseconds(1000))) {
  }
  // Signalling a child that has exited but is not yet reaped still succeeds, so only the wait
  // status tells which came first.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
  exitStatus_ = WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status))
                                  : "ended by signal " + std::to_string(WTERMSIG(status));
  return false;
}

}  // namespace reliability
