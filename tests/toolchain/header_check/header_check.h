// The header check: our platform headers held against the real ones of a Windows toolchain
// (mingw-w64), constants, 32-bit structure layouts, type names and function signatures, but
// for a listed set of CE differences, each with its reason; and against ce_only.h for the
// names only CE has.
#pragma once
#include <filesystem>
#include <string>

namespace header_check {

struct Options {
  std::string compiler;               // the real toolchain's C++ compiler
  std::filesystem::path ours;         // our headers' folder (platform/include)
  std::filesystem::path ceOnly;       // pe_build/include/ce_only.h
  std::filesystem::path differences;  // pe_build/ce_differences.txt
  std::filesystem::path work;         // where the unit and the compiler's output go
};

struct Result {
  bool passed = false;
  std::string report;  // what was compared, the differences, and every failure
};

Result runHeaderCheck(const Options& options);

}  // namespace header_check
