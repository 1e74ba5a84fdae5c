// What objdump -p tells of a PE binary: the names it exports and, per library, the names it
// imports.
#pragma once
#include <map>
#include <set>
#include <string>

namespace toolchain_test {

struct PeImage {
  std::set<std::string> exports;
  std::map<std::string, std::set<std::string>> imports;  // by library name, lower case
  std::string error;                                     // why the file could not be read
};

PeImage readPeImage(const std::string& objdump, const std::string& file);

// The names a .def file's EXPORTS section lists, without stdcall's @N.
std::set<std::string> defExports(const std::string& defFile);

}  // namespace toolchain_test
