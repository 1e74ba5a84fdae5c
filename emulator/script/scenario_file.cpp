#include "script/scenario_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace ce::cesim {

bool readScenario(const std::string& name, std::string& text, std::string& error) {
  const bool standardInput = name == "-";
  const std::string what = standardInput ? "from standard input" : name;
  std::error_code ec;
  if (!standardInput && std::filesystem::is_directory(name, ec)) {
    error = "cesim: cannot read the scenario " + name + ": it is a folder, not a scenario file";
    return false;
  }
  std::FILE* file = standardInput ? stdin : std::fopen(name.c_str(), "rb");
  if (!file) {
    error = "cesim: cannot read the scenario " + name + ": " + std::strerror(errno);
    return false;
  }
  // One byte past the limit tells a scenario of exactly the limit from a larger one.
  text.resize(kMaxScenarioBytes + 1);
  size_t size = 0;
  while (size < text.size()) {
    size_t n = std::fread(text.data() + size, 1, text.size() - size, file);
    if (n == 0) break;
    size += n;
  }
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  if (!standardInput) std::fclose(file);
  text.resize(size);
  if (failed) {
    error = "cesim: cannot read the scenario " + what + ": " + std::strerror(readError);
    return false;
  }
  if (size > kMaxScenarioBytes) {
    error = "cesim: the scenario " + what + " is larger than the limit of " +
            std::to_string(kMaxScenarioBytes >> 20) + " MiB (" + std::to_string(kMaxScenarioBytes) +
            " bytes)";
    return false;
  }
  return true;  // an empty file is a scenario without lines
}

}  // namespace ce::cesim
