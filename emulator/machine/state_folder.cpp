#include "machine/state_folder.h"

#include <ce/temporary_files.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ce::cesim {
namespace {

// "1234 build/cesim --state st s.cesim": this process, as the lock file names its holder.
std::string thisProcess() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::ostringstream words;
  words << in.rdbuf();
  std::string line = words.str();
  while (!line.empty() && line.back() == '\0') line.pop_back();
  // /proc separates the arguments with NULs, which become spaces here. A newline inside an
  // argument does too, so the holder stays on one line.
  for (char& c : line) {
    if (c == '\0' || c == '\n') c = ' ';
  }
  return std::to_string(getpid()) + " " + line;
}

// "process 1234 (build/cesim --state st s.cesim)" from the holder's lock file.
std::string holderOf(int fd) {
  char text[4096] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  std::string holder(text, n > 0 ? static_cast<size_t>(n) : 0);
  if (!holder.empty() && holder.back() == '\n') holder.pop_back();
  const size_t space = holder.find(' ');
  // An empty file has no space in it: its holder has the lock but has not written its name yet.
  if (space == std::string::npos) return "another process (it has only just started)";
  return "process " + holder.substr(0, space) + " (" + holder.substr(space + 1) + ")";
}

}  // namespace

bool StateFolder::lock(std::string& error) {
  const std::filesystem::path file = path_ / kLockFileName;
  // Not through a link: the pid written into it would land in the link's target.
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cesim: cannot lock the state folder: " + file.string() + ": " +
            (errno == ELOOP ? "it is a symbolic link, not a lock file of its own"
                            : std::strerror(errno));
    return false;
  }
  struct stat held;
  if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_nlink != 1) {
    error = "cesim: cannot lock the state folder: " + file.string() + " is " +
            (S_ISREG(held.st_mode) ? "a hard link of another file" : "not a regular file") +
            ", not a lock file of its own; remove it";
    close(fd);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    error = why == EWOULDBLOCK ? "cesim: the state folder " + path_.string() + " is in use by " +
                                     holderOf(fd) + "; one cesim at a time can use a state folder"
                               : "cesim: cannot lock the state folder: " + file.string() + ": " +
                                     std::strerror(why);
    close(fd);
    return false;
  }
  const std::string holder = thisProcess() + "\n";
  if (ftruncate(fd, 0) != 0 || pwrite(fd, holder.data(), holder.size(), 0) < 0) {
    // Held all the same: only the name of the holder is missing for a second cesim.
  }
  lock_ = fd;
  return true;
}

bool StateFolder::prepare(const std::optional<std::filesystem::path>& given, std::string& error) {
  std::error_code ec;
  if (!given) {
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "cesim-state-XXXXXX").string();
    if (ec || !ce::files::makeTemporary([&] {
          return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
        })) {
      error = "cesim: cannot make a temporary state folder in " + pattern;
      return false;
    }
    path_ = pattern;
    temporary_ = true;
    return true;
  }
  path_ = *given;
  if (!std::filesystem::exists(path_, ec)) std::filesystem::create_directories(path_, ec);
  if (ec || !std::filesystem::is_directory(path_, ec) ||
      access(path_.c_str(), R_OK | W_OK | X_OK) != 0) {
    error = "cesim: the state folder " + path_.string() + " is not a readable, writable folder";
    return false;
  }
  return lock(error);
}

void StateFolder::removeIfTemporary() {
  if (!temporary_) return;
  ce::files::endTemporary(path_, [&] {
    std::error_code ec;
    return std::filesystem::remove_all(path_, ec) > 0;
  });
  temporary_ = false;
}

}  // namespace ce::cesim
