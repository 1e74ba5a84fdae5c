#include <ce/hex_text.h>

namespace ce::text {

std::string hexBytes(std::span<const uint8_t> bytes, std::string_view separator, HexDigits digits) {
  const char* const kDigits = digits == HexDigits::upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * (2 + separator.size()));
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += separator;
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xF];
  }
  return out;
}

}  // namespace ce::text
