#include "trace_comparison.h"

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

namespace toolchain_test {
namespace {

const std::set<std::string> kCompared = {"usb", "pointer", "debug", "ioctl"};

std::string deviceMemoryRead(const std::string& debugText) {
  static const std::regex address("\\b10[0-9A-F]{6}\\b");
  return std::regex_replace(debugText, address, "<device memory>");
}

}  // namespace

std::vector<std::string> comparedLines(const std::string& trace) {
  std::vector<std::string> out;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    // cesim's lines lead with the device time.
    if (line.find_first_not_of("0123456789") == tab) {
      line = line.substr(tab + 1);
      tab = line.find('\t');
      if (tab == std::string::npos) continue;
    }
    const std::string kind = line.substr(0, tab);
    if (!kCompared.count(kind)) continue;
    std::string text = line.substr(tab + 1);
    if (kind == "debug") text = deviceMemoryRead(text);
    // What cesim adds for the person after the error of an open (why there is no driver).
    const size_t open = text.find(" open failed error=");
    if (kind == "ioctl" && open != std::string::npos) text = text.substr(0, text.find(':', open));
    out.push_back(kind + "\t" + text);
  }
  return out;
}

std::string withoutClicks(const std::string& cesimTrace) {
  static const std::regex click("^[0-9]+\tscenario\t.*:[0-9]+: click ");
  static const std::regex pointer("^[0-9]+\tpointer\t");
  std::string out;
  bool afterClick = false;
  std::istringstream in(cesimTrace);
  for (std::string line; std::getline(in, line);) {
    const bool isPointer = std::regex_search(line, pointer);
    if (!isPointer) afterClick = std::regex_search(line, click);
    if (!(isPointer && afterClick)) out += line + "\n";
  }
  return out;
}

std::vector<std::string> withEmptyReadRunsAsOne(const std::vector<std::string>& lines) {
  static const std::string emptyRead =
      "usb\tsetup=A1 01 00 00 00 00 0C 00 data=00 00 00 00 00 00 00 00 00 00 00 00";
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line != emptyRead || out.empty() || out.back() != emptyRead) out.push_back(line);
  return out;
}

std::string firstDifference(const std::vector<std::string>& cesim,
                            const std::vector<std::string>& host) {
  for (size_t i = 0; i < std::max(cesim.size(), host.size()); ++i) {
    const std::string a = i < cesim.size() ? cesim[i] : "(no more lines)";
    const std::string b = i < host.size() ? host[i] : "(no more lines)";
    if (a != b) return "line " + std::to_string(i + 1) + ":\n  cesim: " + a + "\n  host:  " + b;
  }
  return "";
}

std::string unloadLine(const std::string& hostTrace) {
  std::istringstream in(hostTrace);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("end:unload\t", 0) == 0) return line.substr(line.find('\t') + 1);
  return "(no unload line)";
}

std::string countsByKind(const std::vector<std::string>& lines) {
  std::string out;
  for (const char* kind : {"usb", "pointer", "debug", "ioctl"}) {
    int count = 0;
    for (const std::string& line : lines)
      if (line.compare(0, line.find('\t'), kind) == 0) ++count;
    if (!out.empty()) out += ", ";
    out += std::string(kind) + " " + std::to_string(count);
  }
  return out;
}

std::vector<std::string> tableWrites(const std::string& trace) {
  // "data=01 0A 01 53 50 i i v v v v 0D": report 1, 10 bytes, SOH "SP" ii vvvv CR.
  static const std::regex write("data=01 0A 01 53 50 ((?:[0-9A-F]{2} ){6})0D");
  std::vector<std::string> out;
  for (std::sregex_iterator m(trace.begin(), trace.end(), write), end; m != end; ++m) {
    std::istringstream bytes((*m)[1].str());
    std::string text;
    for (std::string hex; bytes >> hex;) text += static_cast<char>(std::stoi(hex, nullptr, 16));
    if (std::stoi(text.substr(0, 2), nullptr, 16) < 0x32)
      out.push_back(text.substr(0, 2) + " " + text.substr(2));
  }
  return out;
}

std::vector<std::string> canonicalHive(const std::string& text) {
  std::vector<std::string> out;
  std::vector<std::string> values;
  auto endKey = [&] {
    std::sort(values.begin(), values.end());
    out.insert(out.end(), values.begin(), values.end());
    values.clear();
  };
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '[') {
      endKey();
      out.push_back(line);
    } else {
      values.push_back(line);
    }
  }
  endKey();
  return out;
}

}  // namespace toolchain_test
