// A path as the file system resolves it, also where nothing is there yet: a dangling link
// names the file that writing through it would create. Header only, standard library only.
#pragma once
#include <filesystem>
#include <system_error>

namespace ce::files {

// Absolute, with "." and ".." gone and every symbolic link followed, the last one too
// when its target does not exist. A loop of links stays at the link where it was given up.
inline std::filesystem::path followLinks(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path at = fs::absolute(path, ec).lexically_normal();
  for (int hops = 0; hops < 40; ++hops) {
    const fs::path folder = fs::weakly_canonical(at.parent_path(), ec);
    if (ec) return at;
    at = folder / at.filename();
    if (!fs::is_symlink(fs::symlink_status(at, ec))) return at;
    const fs::path target = fs::read_symlink(at, ec);
    if (ec) return at;
    at = (target.is_absolute() ? target : folder / target).lexically_normal();
  }
  return at;
}

}  // namespace ce::files
