/*
 * Parses the text files of a simulator run into the values that the decode is checked against.
 * readTrace splits each trace line at its first two tabs and sorts USB and pointer lines into two
 * lists, keeping file order. The report functions take the whole report as a string, cut out one
 * section by its heading and match its table rows with a regular expression. Lines that are not
 * data rows are skipped there without an error, so callers check how many values they got.
 */
#include "cesim_results.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace wstest {
namespace {

std::vector<uint8_t> hexBytes(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::istringstream in(text);
  for (std::string word; in >> word;)
    bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
  return bytes;
}

// The lines of the report's section that starts with `heading`, up to the next heading.
std::vector<std::string> section(const std::string& text, const std::string& heading) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // A "## " line switches the copying on or off, and the matching heading is itself copied.
    // Deeper headings such as "### " do not end the section.
    if (line.rfind("## ", 0) == 0) inside = line.rfind(heading, 0) == 0;
    if (inside) lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::string readText(const std::filesystem::path& file) {
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool readTrace(const std::filesystem::path& file, Trace& trace, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = file.string() + ": cannot be read";
    return false;
  }
  // The data part may be empty, and anything after the hex digits is ignored.
  static const std::regex transfer("setup=([0-9A-F ]+) data=([0-9A-F ]*).*");
  static const std::regex pointer("mouse_event 0x([0-9A-Fa-f]+) (-?[0-9]+) (-?[0-9]+)");
  // Clears what an earlier call left. After a failure further down, the trace holds the lines read
  // before the bad one.
  trace = {};
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const size_t tab1 = line.find('\t');
    // When there is no first tab, npos is handed on to tab2, so the one test below covers both. An
    // empty line fails it as well.
    const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) {
      error = file.string() + ":" + std::to_string(number) + ": not <ms>TAB<kind>TAB<text>";
      return false;
    }
    const std::string kind = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::string text = line.substr(tab2 + 1);
    std::smatch m;
    if (kind == "usb") {
      TraceUsbLine usb;
      usb.ms = std::stod(line.substr(0, tab1));
      // A USB line of another form is no error: its text is kept as an event of the stack.
      if (std::regex_match(text, m, transfer)) {
        usb.setup = hexBytes(m[1]);
        usb.data = hexBytes(m[2]);
      } else {
        usb.event = text;
      }
      // Pointer lines of another form and lines of other kinds are left out.
      trace.usb.push_back(std::move(usb));
    } else if (kind == "pointer" && std::regex_match(text, m, pointer)) {
      trace.pointer.push_back(
          {static_cast<unsigned>(std::stoul(m[1], nullptr, 16)), std::stol(m[2]), std::stol(m[3])});
    }
  }
  return true;
}

std::map<int, int> reportTable(const std::string& reportText) {
  // | row | x, y | x, y | x, y | x, y | x, y |
  static const std::regex row(
      R"(\| ([0-4]) \| (\d+), (\d+) \| (\d+), (\d+) \| (\d+), (\d+) \| (\d+), (\d+) \| (\d+), (\d+) \|)");
  std::map<int, int> parameters;
  for (const std::string& line : section(reportText, "## The linearization table")) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    const int r = std::stoi(m[1]);
    for (int column = 0; column < 5; ++column) {
      // Row 2, column 3 is entry 2 * 5 + 3 = 13. Its x and y come from groups 8 and 9 and go to
      // parameters 26 and 27.
      const int entry = r * 5 + column;
      parameters[2 * entry] = std::stoi(m[2 + 2 * column]);
      parameters[2 * entry + 1] = std::stoi(m[3 + 2 * column]);
    }
  }
  return parameters;
}

// The four columns between the target's number and the raw readings are matched but not captured.
// The result follows the order of the rows; the target's number is not used to sort.
std::vector<std::pair<int, int>> reportTargets(const std::string& reportText) {
  // | target | place | pixel | table entry | parameters | raw x | raw y |
  static const std::regex row(
      R"(\| (\d) \| [^|]+ \| [^|]+ \| [^|]+ \| [^|]+ \| (\d+) \| (\d+) \|)");
  std::vector<std::pair<int, int>> targets;
  for (const std::string& line : section(reportText, "## The nine calibration targets")) {
    std::smatch m;
    if (std::regex_match(line, m, row)) targets.emplace_back(std::stoi(m[2]), std::stoi(m[3]));
  }
  return targets;
}

}  // namespace wstest
