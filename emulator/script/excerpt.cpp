/*
 * Shortens a text for a message first and escapes its control bytes afterwards, so the result can
 * be longer than the limit.
 */
#include "script/excerpt.h"

#include <cstdio>

namespace ce::scenario {

std::string excerpt(std::string_view text, size_t shown) {
  bool cut = false;
  if (text.size() > shown) {
    while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) --shown;
    // The cut has backed off UTF-8 continuation bytes: 61 C3 A9 limited to 2 keeps just 61.
    text = text.substr(0, shown);
    cut = true;
  }
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return cut ? out + "..." : out;
}

}  // namespace ce::scenario
