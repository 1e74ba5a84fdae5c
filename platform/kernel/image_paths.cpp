// The image folder is the device's file system root; CE paths map into it with the case of
// existing entries matched case-insensitively.
#include <ce/image.h>

#include <mutex>

#include "kernel/wide_text.h"

namespace ce::image {
namespace {

std::mutex& rootLock() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static std::mutex& m = *new std::mutex;
  return m;
}

std::filesystem::path& rootPath() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static std::filesystem::path& p = *new std::filesystem::path(".");
  return p;
}

std::string entryMatching(const std::filesystem::path& folder, std::u16string_view name) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string candidate = entry.path().filename().string();
    if (ce::text::equalFolded(ce::text::fromUtf8(candidate), name)) return candidate;
  }
  return ce::text::toUtf8(name);
}

}  // namespace

void setRoot(const std::filesystem::path& root) {
  std::lock_guard guard(rootLock());
  rootPath() = root;
}

std::filesystem::path root() {
  std::lock_guard guard(rootLock());
  return rootPath();
}

std::filesystem::path hostPath(std::u16string_view cePath) {
  std::filesystem::path base = root();
  std::filesystem::path path = base;
  size_t depth = 0;
  size_t start = 0;
  while (start <= cePath.size()) {
    size_t end = cePath.find_first_of(u"\\/", start);
    if (end == std::u16string_view::npos) end = cePath.size();
    std::u16string_view part = cePath.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      // Never above the image root.
      if (depth > 0) {
        path = path.parent_path();
        --depth;
      }
      continue;
    }
    std::error_code ec;
    std::filesystem::path exact = path / ce::text::toUtf8(part);
    path = std::filesystem::exists(exact, ec) ? exact : path / entryMatching(path, part);
    ++depth;
  }
  return path;
}

}  // namespace ce::image
