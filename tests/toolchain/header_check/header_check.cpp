#include "header_check.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "check_writer.h"

namespace header_check {
namespace {

namespace fs = std::filesystem;

// Flags of every compile: those of the deliverables' Windows build.
const char* kFlags = "-std=c++20 -DUNICODE -D_UNICODE";

// Standard error is merged into the returned text, so the compiler's messages can go into the
// report. `status` is what pclose returns, not a plain exit code; callers only compare it with 0,
// which means a normal exit with code 0.
std::string run(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  status = pclose(pipe);
  return out;
}

std::string quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

// Those of our headers that ce_only.h includes itself: one declaration serves both builds.
std::vector<Header> includedByCeOnly(const Header& ceOnly, const fs::path& ceOnlyFile,
                                     const fs::path& ours) {
  std::vector<Header> shared;
  for (const std::string& included : ceOnly.includes) {
    const fs::path file = ours / fs::path(included).filename();
    const fs::path named = ceOnlyFile.parent_path() / included;
    if (fs::is_regular_file(file) && fs::is_regular_file(named) && fs::equivalent(file, named))
      shared.push_back(parseHeader(file));
  }
  return shared;
}

// Our headers, each after the ones of ours it includes.
std::vector<Header> ourHeaders(const fs::path& folder) {
  std::map<std::string, Header> parsed;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".h")
      parsed[entry.path().filename().string()] = parseHeader(entry.path());
  std::vector<Header> ordered;
  std::set<std::string> done;
  // Depth first: a header is appended only after the headers it includes. Its name enters `done`
  // before the recursion, so a header reached twice is listed once and a cycle of includes ends.
  // Names that are not in `parsed`, such as system headers, are skipped.
  std::function<void(const std::string&)> visit = [&](const std::string& name) {
    if (!parsed.contains(name) || !done.insert(name).second) return;
    for (const std::string& included : parsed[name].includes) visit(included);
    ordered.push_back(parsed[name]);
  };
  // The map runs in order of file name, so the result does not depend on the order in which the
  // directory lists its files.
  for (const auto& [name, header] : parsed) visit(name);
  return ordered;
}

RealHeaders realHeaders(const Options& o) {
  fs::path probe = o.work / "real_headers.cpp";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the compiler reads it.
  std::ofstream(probe) << "#include <windows.h>\n#include <usbspec.h>\n#include <afxres.h>\n"
                          "#include <tchar.h>\n";
  RealHeaders real;
  int status = 0;
  std::string macros = run(o.compiler + " " + kFlags + " -E -dM " + quoted(probe), status);
  if (status != 0) throw std::runtime_error("the real headers do not preprocess:\n" + macros);
  std::istringstream lines(macros);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<Token> words = tokenize(line);
    // A line `#define NAME 1` gives the tokens #, define, NAME, 1, so the name is at index 2.
    if (words.size() >= 3 && words[1].text == "define") real.macros.insert(words[2].text);
  }
  // In this second run macros are replaced and #define lines are gone, so it yields the names of
  // types, functions and other declarations that the macro list lacks.
  std::string text = run(o.compiler + " " + kFlags + " -E -P " + quoted(probe), status);
  if (status != 0) throw std::runtime_error("the real headers do not preprocess:\n" + text);
  for (const Token& t : tokenize(text))
    if (std::isalpha(static_cast<unsigned char>(t.text[0])) || t.text[0] == '_')
      real.identifiers.insert(t.text);
  return real;
}

// "# reason" lines, then the names they are the reason for, one a line; the section
// [behaviour] after them is not about declarations (the Wine check reads it).
std::map<std::string, std::string> differences(const fs::path& file,
                                               std::vector<std::string>& problems) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  std::map<std::string, std::string> listed;
  std::string reason, line;
  int number = 0;
  while (std::getline(in, line) && line != "[behaviour]") {
    ++number;
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
      reason.clear();
    } else if (line[first] == '#') {
      reason += line.substr(first + 1);
    } else if (reason.empty()) {
      problems.push_back(file.string() + ":" + std::to_string(number) + ": " + line +
                         " is listed without its reason");
    } else {
      listed[line.substr(first, line.find_last_not_of(" \t") + 1 - first)] = reason;
    }
  }
  return listed;
}

std::string countsLine(const Counts& c) {
  std::ostringstream s;
  s << "Agree with the real headers: " << c.constants << " constants, " << c.structures
    << " structures (" << c.fields << " fields, 32-bit), " << c.functions << " functions, "
    << c.callbacks << " callback types, " << c.types << " other type names.\n"
    << "Listed CE differences found to differ: " << c.differences << ".\n"
    << "Agree with ce_only.h: " << c.ceOnly << " names.\n"
    << "Declared once for both, in a header of ours that ce_only.h includes: " << c.shared
    << " names.\n"
    << "Not compared, as the real headers lack them and ce_only.h does not declare them: "
    << c.notCompared << " names.\n";
  return s.str();
}

}  // namespace

Result runHeaderCheck(const Options& o) {
  Result result;
  std::ostringstream report;
  try {
    fs::create_directories(o.work);
    std::vector<std::string> problems;
    std::map<std::string, std::string> listed = differences(o.differences, problems);
    const Header ceOnly = parseHeader(o.ceOnly);
    CheckUnit unit =
        writeCheckUnit(ourHeaders(o.ours), ceOnly, includedByCeOnly(ceOnly, o.ceOnly, o.ours),
                       realHeaders(o), listed, fs::absolute(o.ceOnly).string());
    problems.insert(problems.end(), unit.problems.begin(), unit.problems.end());
    fs::path source = o.work / "header_check.cpp";
    std::ofstream(source) << unit.text;
    bool compiled = true;
    for (const char* view : {"", "-DCE_VIEW_CE_ONLY"}) {
      int status = 0;
      std::string out = run(o.compiler + " " + kFlags + " -O1 " + view + " -c " + quoted(source) +
                                " -o " + quoted(o.work / "header_check.o"),
                            status);
      if (status != 0) {
        compiled = false;
        report << "The real toolchain rejects " << source.string()
               << (*view ? " with ce_only.h" : " with the real headers alone") << ":\n"
               << out << "\n";
      }
    }
    report << countsLine(unit.counts);
    report << "CE differences as listed in " << o.differences.string() << ":\n";
    for (const auto& [name, reason] : listed) report << "  " << name << ":" << reason << "\n";
    report << "Not compared:";
    for (const std::string& name : unit.notCompared) report << " " << name;
    report << "\n";
    for (const std::string& p : problems) report << "Problem: " << p << "\n";
    result.passed = compiled && problems.empty();
  } catch (const std::exception& e) {
    report << "The header check could not run: " << e.what() << "\n";
  }
  result.report = report.str();
  return result;
}

}  // namespace header_check
