#include "sources_file.h"

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace image_build {
namespace fs = std::filesystem;

namespace {

std::string contentOf(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The build tool's macros as its make reads them: a backslash at a line's end continues it.
std::set<std::string> namedInSources(const std::string& text) {
  std::string joined = std::regex_replace(text, std::regex(R"(\\[ \t]*\r?\n)"), " ");
  std::set<std::string> names;
  std::istringstream lines(joined);
  std::string line;
  static const std::regex kMacro(R"(^\s*(SOURCES|DEFFILE)\s*=(.*)$)");
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, kMacro)) continue;
    std::istringstream words(m[2].str());
    for (std::string word; words >> word;) names.insert(word);
  }
  return names;
}

std::set<std::string> namedInSourcesCmake(const std::string& text) {
  std::set<std::string> names;
  static const std::regex kListed(R"(\$\{CMAKE_CURRENT_LIST_DIR\}/([^\s)]+))");
  for (std::sregex_iterator it(text.begin(), text.end(), kListed), end; it != end; ++it)
    names.insert((*it)[1]);
  return names;
}

}  // namespace

std::vector<std::string> sourcesFileDifferences(const fs::path& folder) {
  const fs::path sources = folder / "sources";
  const fs::path cmake = folder / "sources.cmake";
  for (const fs::path& file : {sources, cmake})
    if (!fs::is_regular_file(file)) return {file.string() + ": missing"};
  std::set<std::string> inSources = namedInSources(contentOf(sources));
  const std::set<std::string> inCmake = namedInSourcesCmake(contentOf(cmake));
  std::vector<std::string> differences;
  for (auto it = inSources.begin(); it != inSources.end();) {
    if (fs::path(*it).extension() != ".rc") {
      ++it;
      continue;
    }
    if (!fs::is_regular_file(folder / *it))
      differences.push_back(*it + ": named in " + sources.string() + ", not in its folder");
    it = inSources.erase(it);
  }
  for (const std::string& name : inCmake)
    if (!inSources.count(name))
      differences.push_back(name + ": in " + cmake.string() + ", not in " + sources.string());
  for (const std::string& name : inSources)
    if (!inCmake.count(name))
      differences.push_back(name + ": in " + sources.string() + ", not in " + cmake.string());
  return differences;
}

}  // namespace image_build
