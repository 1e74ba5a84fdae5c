/*
 * Tries three forms in turn: a single letter or digit, the table of fixed names, then f1 to f12.
 * The first match wins, and a name that fits none gives nullopt.
 */
#include "key_names.h"

#include <array>
#include <cctype>
#include <charconv>
#include <string>

#include "lower_case.h"

namespace ce::scenario {
namespace {

// Virtual-key codes as the platform documents them.
constexpr uint8_t kVkF1 = 0x70;

struct NamedKey {
  std::string_view name;
  uint8_t code;
};
constexpr std::array<NamedKey, 6> kNamedKeys{{{"esc", 0x1B},
                                              {"escape", 0x1B},
                                              {"enter", 0x0D},
                                              {"return", 0x0D},
                                              {"tab", 0x09},
                                              {"space", 0x20}}};

}  // namespace

std::optional<uint8_t> virtualKeyOf(std::string_view name) {
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    return static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(name[0])));
  }
  std::string key = lowerCase(name);
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == key) return k.code;
  }
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f') {
    int n = 0;
    auto [end, ec] = std::from_chars(key.data() + 1, key.data() + key.size(), n);
    // The rest of the name has to be one whole number without a leading zero, so "f01", "f1x" and
    // "f13" are refused. For "f12" the result is 0x70 + 12 - 1 = 0x7B.
    if (ec == std::errc() && end == key.data() + key.size() && key[1] != '0' && n >= 1 && n <= 12) {
      return static_cast<uint8_t>(kVkF1 + n - 1);
    }
  }
  return std::nullopt;
}

}  // namespace ce::scenario
