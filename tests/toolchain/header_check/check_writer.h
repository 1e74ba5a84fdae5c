// Writes the translation unit that holds our headers against the real ones. It is compiled
// twice by the real toolchain: once with the real headers alone (the names both have must
// agree, but for the listed CE differences, which must differ), once with ce_only.h too (the
// names ce_only.h declares must agree with ours). Our side of each comparison comes from our
// own headers: their macros renamed ours_NAME, their types and structures inside namespace
// ours, our function signatures spelled in the real headers' type names.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "header_parser.h"

namespace header_check {

struct RealHeaders {
  std::set<std::string> macros;       // names the real headers define as macros
  std::set<std::string> identifiers;  // every identifier of the real headers, preprocessed
};

struct Counts {
  int constants = 0, structures = 0, fields = 0, functions = 0, callbacks = 0, types = 0;
  int ceOnly = 0;       // names compared with ce_only.h
  int shared = 0;       // names of a header of ours that ce_only.h includes: not compared
  int differences = 0;  // listed names found to differ
  int notCompared = 0;  // names of ours the real headers lack and ce_only.h does not declare
};

struct CheckUnit {
  std::string text;
  Counts counts;
  std::vector<std::string> notCompared;
  std::vector<std::string> problems;  // found before compiling: the check fails with them
};

// `ours`: our headers, each after those it includes; `shared`: those of them ce_only.h includes.
// `differences`: listed name -> reason.
CheckUnit writeCheckUnit(const std::vector<Header>& ours, const Header& ceOnly,
                         const std::vector<Header>& shared, const RealHeaders& real,
                         const std::map<std::string, std::string>& differences,
                         const std::string& ceOnlyPath);

}  // namespace header_check
