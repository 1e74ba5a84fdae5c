/*
 * Collects the names a PE file exports and imports from the text that `objdump -p` prints, and the
 * names a .def file exports. readPeImage runs the tool once and walks over its lines, remembering
 * which table it is in; failures come back in `image.error`. defExports reads its file directly
 * and returns an empty set when the file cannot be opened.
 */
#include "pe_image.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace toolchain_test {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The command's standard output; its exit status in `status`.
std::string run(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  status = pclose(pipe);
  return out;
}

}  // namespace

PeImage readPeImage(const std::string& objdump, const std::string& file) {
  PeImage image;
  int status = 0;
  std::istringstream lines(run(objdump + " -p '" + file + "' 2>&1", status));
  if (status != 0) {
    image.error = objdump + " -p " + file + " failed: " + lines.str();
    return image;
  }
  // "\t[   0] USBDeviceAttach" after the name pointer table's heading; "\tDLL Name: X"
  // followed by "\t<vma>\t <hint>  <name>" lines.
  static const std::regex exportLine(R"(^\s*\[\s*\d+\]\s+(\S+)\s*$)");
  static const std::regex libraryLine(R"(^\s*DLL Name:\s*(\S+)\s*$)");
  static const std::regex importLine(R"(^\s*[0-9a-f]+\s+\d+\s+(\S+)\s*$)");
  // The line patterns are loose enough to match text elsewhere in the output, so each is tried
  // only inside its own table. A blank line ends the table.
  enum { none, exports, imports } section = none;
  std::string library;
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos) {
      section = exports;
    } else if (std::regex_match(line, m, libraryLine)) {
      section = imports;
      // Windows ignores case in DLL names, so they are stored in lower case and two spellings
      // share one entry.
      library = lower(m[1]);
      // Creates the entry even if no names follow, so the library still shows up as imported.
      image.imports[library];
    } else if (line.find_first_not_of(" \t\r") == std::string::npos) {
      section = none;
    } else if (section == exports && std::regex_match(line, m, exportLine)) {
      image.exports.insert(m[1]);
    } else if (section == imports && std::regex_match(line, m, importLine)) {
      image.imports[library].insert(m[1]);
    }
  }
  if (image.imports.empty()) image.error = file + ": objdump shows no import table";
  return image;
}

std::set<std::string> defExports(const std::string& defFile) {
  std::ifstream in(defFile);
  std::set<std::string> names;
  bool inExports = false;
  std::string line;
  while (std::getline(in, line)) {
    // Cuts off a comment; without a ';' find gives npos and the line stays whole.
    line = line.substr(0, line.find(';'));
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    if (word == "EXPORTS") {
      inExports = true;
    } else if (word == "LIBRARY") {
      inExports = false;
    } else if (inExports) {
      // Only the first word counts, up to any '@': `USBDeviceAttach @1` and `USBDeviceAttach@12`
      // both give USBDeviceAttach.
      names.insert(word.substr(0, word.find('@')));
    }
  }
  return names;
}

}  // namespace toolchain_test
