/*
 * Creates a uniquely named folder with mkdtemp and deletes it on destruction; the path stays empty
 * if creation fails.
 */
#include "temp_folder.h"

#include <cstdlib>
#include <string>

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "platform_core-XXXXXX").string();
  if (char* made = mkdtemp(pattern.data())) path_ = made;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}
