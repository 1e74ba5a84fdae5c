#include <ce/state_files.h>

#include <ce/file_paths.h>
#include <ce/temporary_files.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ce::files {
namespace {

// write may take only part of the content, so the loop sends the rest until nothing is left.
bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// ".registry.reg.tmp-<pid>-<n>": the writer's process id tells whose it is.
std::string temporaryPrefix(const std::filesystem::path& file) {
  return "." + file.filename().string() + ".tmp-";
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
  return file.parent_path().empty() ? "." : file.parent_path();
}

}  // namespace

namespace {

// writeFileAtomically's work, flushed to the disk when `durable`: 0, or the errno of the
// step that failed and the file it failed on (the temporary file, the target or the folder).
int replaceWhole(const std::filesystem::path& file, std::string_view content, bool durable,
                 std::filesystem::path& failedOn) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path folder = folderOf(file);
  const std::filesystem::path temp = folder / (temporaryPrefix(file) + std::to_string(::getpid()) +
                                               "-" + std::to_string(counter++));
  // The file it replaces keeps its permissions.
  struct stat before;
  const mode_t mode = ::stat(file.c_str(), &before) == 0 ? before.st_mode & 07777 : 0644;
  int fd = -1;
  failedOn = temp;
  if (!makeTemporary([&] {
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        return fd >= 0 ? temp : std::filesystem::path();
      })) {
    return errno;
  }
  bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, content) && (!durable || ::fsync(fd) == 0);
  int why = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    why = errno;
  }
  const bool renamed = endTemporary(temp, [&] {
    if (written && ::rename(temp.c_str(), file.c_str()) == 0) return true;
    if (written) {
      why = errno;
      failedOn = file;
    }
    ::unlink(temp.c_str());
    return false;
  });
  if (!renamed) return why ? why : errno;
  if (!durable) return 0;
  failedOn = folder;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  const bool synced = ::fsync(dir) == 0;
  why = errno;
  ::close(dir);
  return synced ? 0 : why;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& file, std::string_view content,
                         std::string& error) {
  std::filesystem::path failedOn;
  const int why = replaceWhole(file, content, true, failedOn);
  if (why == 0) return true;
  error = failedOn.string() + ": " + std::strerror(why);
  return false;
}

bool writeOutputFile(const std::filesystem::path& file, std::string_view content,
                     std::string& error) {
  struct stat there;
  if (::stat(file.c_str(), &there) != 0 || S_ISREG(there.st_mode)) {
    std::filesystem::path failedOn;
    // A picture or a report a crash may lose: only a failed write must leave the old one.
    const int why = replaceWhole(followLinks(file), content, false, failedOn);
    if (why != 0) error = std::strerror(why);
    return why == 0;
  }
  if (S_ISDIR(there.st_mode)) {
    error = "it is a folder";
    return false;
  }
  const int fd = ::open(file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = writeAll(fd, content);
  const int why = errno;
  const bool closed = ::close(fd) == 0;
  if (written && closed) return true;
  error = std::strerror(written ? errno : why);
  return false;
}

void removeStaleTemporaries(const std::filesystem::path& file) {
  const std::string prefix = temporaryPrefix(file);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folderOf(file), ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    // strtol stops at the '-': ".registry.reg.tmp-4711-0" gives 4711. Signal 0 in the kill below
    // sends nothing and only tests for the process; ESRCH means there is none.
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    // Only a writer that is gone: another live process may be about to rename its file.
    if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 ||
        errno != ESRCH) {
      continue;
    }
    std::filesystem::remove(entry.path(), ec);
  }
}

bool readFile(const std::filesystem::path& file, std::string_view kind, std::string& content,
              std::string& error) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (std::filesystem::is_directory(status)) {
    error = file.string() + ": is a folder, not a " + std::string(kind);
    return false;
  }
  // A pipe, for one, could block the open below. A missing file passes this test and fails at the
  // open.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    error = file.string() + ": is a special file, not a " + std::string(kind);
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be opened";
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    error = file.string() + ": cannot be read";
    return false;
  }
  content = buffer.str();
  return true;
}

}  // namespace ce::files
