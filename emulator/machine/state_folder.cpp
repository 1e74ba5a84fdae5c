#include "machine/state_folder.h"

#include <unistd.h>

#include <cstdlib>

namespace ce::cesim {

bool StateFolder::prepare(const std::optional<std::filesystem::path>& given, std::string& error) {
  std::error_code ec;
  if (!given) {
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "cesim-state-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) {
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
  return true;
}

void StateFolder::removeIfTemporary() {
  if (!temporary_) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  temporary_ = false;
}

}  // namespace ce::cesim
