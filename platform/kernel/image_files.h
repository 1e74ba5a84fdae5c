// The files of an image folder by their extension, as CE paths.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ce::image {

struct ImageFiles {
  std::vector<std::u16string>
      cePaths;        // "\Storage Card\Setup\Norvik.exe", sorted regardless of case
  std::string error;  // what could not be read; empty when everything could
};

// Every regular file under `base`, at any depth, whose name ends in `extension` (".exe")
// regardless of case. Folders that may not be read are passed over.
ImageFiles filesEndingIn(const std::filesystem::path& base, std::u16string_view extension);

}  // namespace ce::image
