/*
 * Loads and saves the controller's parameters as text. Loading parses into a local table and hands
 * it over only after the last line has passed, which is what keeps the caller's values intact on
 * an error. Saving writes every parameter in the form the loader accepts, so a saved table reads
 * back with the same values.
 */
#include "device/flash.h"

#include <ce/state_files.h>

#include <cstdio>
#include <sstream>
#include <set>

namespace ce::device {
namespace {

// There is no bounds check here: the caller must know that the text reaches at + digits. On
// failure value may hold the digits read so far.
bool hexField(const std::string& text, size_t at, size_t digits, uint32_t& value) {
  value = 0;
  for (size_t i = at; i < at + digits; ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return true;
}

// With no '#' the whole line is kept. Stripping '\r' lets files with Windows line ends load.
std::string trimmed(const std::string& line) {
  const size_t hash = line.find('#');
  std::string text = line.substr(0, hash);
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::filesystem::path flashFile(const std::filesystem::path& folder, uint16_t vendor,
                                uint16_t product) {
  return folder / ("flash-" + std::to_string(vendor) + "_" + std::to_string(product) + ".txt");
}

bool loadFlash(const std::filesystem::path& file, Parameters& parameters, std::string& error) {
  // A save killed half-way leaves its temporary beside the file.
  ce::files::removeStaleTemporaries(file);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return true;
  std::string content;
  if (!ce::files::readFile(file, "flash file", content, error)) return false;
  std::istringstream in(content);
  // Parameters that the file does not list load as zero.
  Parameters loaded{};
  std::set<uint32_t> seen;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string text = trimmed(line);
    if (text.empty()) continue;
    const std::string where = file.string() + ":" + std::to_string(number) + ": ";
    uint32_t index = 0, value = 0;
    // The size test must come first, as it guards the indexing after it. "0A 01FF" gives index
    // 0x0A and value 0x01FF, and two digits cannot exceed 255, the table's last index.
    if (text.size() != 7 || text[2] != ' ' || !hexField(text, 0, 2, index) ||
        !hexField(text, 3, 4, value)) {
      error = where + "expected \"II VVVV\" (hexadecimal index and value), found \"" + text + "\"";
      return false;
    }
    // A separate set is needed because a zero in the table could be either unset or given.
    if (!seen.insert(index).second) {
      error = where + "parameter " + text.substr(0, 2) + " given twice";
      return false;
    }
    loaded[index] = static_cast<uint16_t>(value);
  }
  parameters = loaded;
  return true;
}

bool saveFlash(const std::filesystem::path& file, const Parameters& parameters,
               std::string& error) {
  std::string text = "# touch controller flash: parameter value (hexadecimal)\n";
  char line[16];
  for (size_t i = 0; i < parameters.size(); ++i) {
    std::snprintf(line, sizeof(line), "%02zX %04X\n", i, static_cast<unsigned>(parameters[i]));
    text += line;
  }
  return ce::files::writeFileAtomically(file, text, error);
}

}  // namespace ce::device
