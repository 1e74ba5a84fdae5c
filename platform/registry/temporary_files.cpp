#include <ce/temporary_files.h>

#include <cerrno>
#include <mutex>
#include <set>

namespace ce::files {
namespace {

struct Temporaries {
  std::mutex lock;
  std::set<std::filesystem::path> paths;
  bool stopping = false;
};

Temporaries& temporaries() {
  // Never destroyed: a device thread may still end one while the process leaves.
  static Temporaries& t = *new Temporaries;
  return t;
}

}  // namespace

bool makeTemporary(const std::function<std::filesystem::path()>& make) {
  Temporaries& t = temporaries();
  std::lock_guard guard(t.lock);
  if (t.stopping) {
    errno = ECANCELED;
    return false;
  }
  const std::filesystem::path made = make();
  if (made.empty()) return false;
  t.paths.insert(made);
  return true;
}

bool endTemporary(const std::filesystem::path& path, const std::function<bool()>& end) {
  Temporaries& t = temporaries();
  std::lock_guard guard(t.lock);
  if (t.paths.erase(path) == 0) {
    errno = ECANCELED;
    return false;
  }
  return end();
}

void removeTemporariesForStop() {
  Temporaries& t = temporaries();
  std::lock_guard guard(t.lock);
  t.stopping = true;
  std::error_code ec;
  for (const std::filesystem::path& path : t.paths) std::filesystem::remove_all(path, ec);
  t.paths.clear();
}

}  // namespace ce::files
