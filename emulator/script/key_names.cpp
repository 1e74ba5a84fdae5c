/*
 * Translates key names to virtual-key codes and back. Letters, digits and function keys are
 * computed and the others come from one table that both directions search, so a name from
 * keyNameOf is read back by virtualKeyOf as the same code.
 */
#include "script/key_names.h"

#include <array>
#include <cctype>
#include <charconv>
#include <string>

#include "script/lower_case.h"

namespace ce::scenario {
namespace {

// Virtual-key codes as the platform documents them.
constexpr uint8_t kVkF1 = 0x70;

struct NamedKey {
  std::string_view name;
  uint8_t code;
};
// The first name of a code is the one keyNameOf gives.
constexpr std::array<NamedKey, 14> kNamedKeys{{{"Esc", 0x1B},
                                               {"Escape", 0x1B},
                                               {"Enter", 0x0D},
                                               {"Return", 0x0D},
                                               {"Tab", 0x09},
                                               {"Space", 0x20},
                                               {"Backspace", 0x08},
                                               {"Left", 0x25},
                                               {"Up", 0x26},
                                               {"Right", 0x27},
                                               {"Down", 0x28},
                                               {"Shift", 0x10},
                                               {"Ctrl", 0x11},
                                               {"Alt", 0x12}}};

}  // namespace

std::optional<uint8_t> virtualKeyOf(std::string_view name) {
  // The code of a letter or digit is its upper-case ASCII value, so "a" and "A" both give 0x41.
  // The cast matters because isalnum is undefined for negative values.
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    return static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(name[0])));
  }
  std::string key = lowerCase(name);
  for (const NamedKey& k : kNamedKeys) {
    if (lowerCase(k.name) == key) return k.code;
  }
  // "F" alone has already been taken as the letter.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f') {
    int n = 0;
    auto [end, ec] = std::from_chars(key.data() + 1, key.data() + key.size(), n);
    // Refuses "f01" by its zero, "f1x" by its unread end and "f13" by the range; "f12" gives 0x70
    // + 11 = 0x7B.
    if (ec == std::errc() && end == key.data() + key.size() && key[1] != '0' && n >= 1 && n <= 12) {
      return static_cast<uint8_t>(kVkF1 + n - 1);
    }
  }
  return std::nullopt;
}

std::optional<std::string> keyNameOf(uint8_t code) {
  // Lower-case characters must not match here: 'p' is 0x70, the code of F1.
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return std::string(1, code);
  for (const NamedKey& k : kNamedKeys) {
    if (k.code == code) return std::string(k.name);
  }
  if (code >= kVkF1 && code < kVkF1 + 12) return "F" + std::to_string(code - kVkF1 + 1);
  return std::nullopt;
}

}  // namespace ce::scenario
