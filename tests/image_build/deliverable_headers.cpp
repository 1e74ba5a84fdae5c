#include "deliverable_headers.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>

namespace image_build {
namespace fs = std::filesystem;

namespace {

const std::set<std::string> kRuntimeHeaders = {"string.h", "stdlib.h", "new"};

std::set<std::string> headersIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) names.insert(e.path().filename().string());
  return names;
}

bool isDeliverableFile(const fs::path& file) {
  const std::string ext = file.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".rc";
}

}  // namespace

std::vector<fs::path> deliverableFolders(const fs::path& root) {
  return {root / "driver", root / "shared", root / "utility", root / "installer",
          root / "platform" / "mfc" / "include"};
}

std::vector<fs::path> platformHeaderFolders(const fs::path& root) {
  return {root / "platform" / "include", root / "platform" / "mfc" / "include"};
}

std::vector<std::string> disallowedIncludes(const std::vector<fs::path>& folders,
                                            const std::vector<fs::path>& platformFolders) {
  std::set<std::string> platform, own;
  for (const fs::path& folder : platformFolders) {
    std::set<std::string> names = headersIn(folder);
    platform.insert(names.begin(), names.end());
  }
  for (const fs::path& folder : folders) {
    std::set<std::string> names = headersIn(folder);
    own.insert(names.begin(), names.end());
  }
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]*)[>"])");
  std::vector<std::string> found;
  for (const fs::path& folder : folders) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
      if (e.is_regular_file() && isDeliverableFile(e.path())) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::ifstream in(file);
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, kInclude)) continue;
        const std::string name = m[2];
        const bool angled = m[1] == "<";
        const bool allowed =
            angled ? platform.count(name) || kRuntimeHeaders.count(name) : own.count(name) != 0;
        if (allowed) continue;
        found.push_back(file.string() + ":" + std::to_string(number) + ": " +
                        std::string(angled ? "<" : "\"") + name + (angled ? ">" : "\"") +
                        (angled
                             ? " is neither a platform header nor <string.h>, <stdlib.h> or <new>"
                             : " is no header of the deliverables"));
      }
    }
  }
  return found;
}

}  // namespace image_build
