/*
 * Reads whole files, and replaces them so that a reader sees the old or the new content, never a
 * mix. A write goes to a temporary file in the target's folder, which is synced and renamed over
 * the target before the folder is synced too. A process that dies in between leaves its temporary
 * behind; the process id in the name lets removeStaleTemporaries tell such leftovers from files
 * still being written.
 */
#include <ce/state_files.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ce::files {
namespace {

bool fail(const std::filesystem::path& file, std::string& error) {
  error = file.string() + ": " + std::strerror(errno);
  return false;
}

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

bool writeFileAtomically(const std::filesystem::path& file, std::string_view content,
                         std::string& error) {
  // Keeps the names apart when threads of one process write the same file at once.
  static std::atomic<unsigned> counter{0};
  std::filesystem::path folder = folderOf(file);
  std::filesystem::path temp = folder / (temporaryPrefix(file) + std::to_string(::getpid()) + "-" +
                                         std::to_string(counter++));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail(temp, error);
  // Synced before the rename, or a crash could leave the new name on incomplete content.
  bool written = writeAll(fd, content) && ::fsync(fd) == 0;
  if (::close(fd) != 0) written = false;
  if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
    fail(written ? file : temp, error);
    ::unlink(temp.c_str());
    return false;
  }
  // The rename is sure to last through a crash only once the folder is synced.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail(folder, error);
  bool synced = ::fsync(dir) == 0;
  ::close(dir);
  return synced || fail(folder, error);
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
