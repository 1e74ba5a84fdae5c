/*
 * Writes each byte as two digits, high half first. A colour is cut into its red, green and blue
 * bytes and takes the same path, which drops its top byte.
 */
#include "lines/hex_text.h"

namespace ce::cesim {

std::string hexBytes(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

std::string hexColour(uint32_t rgb) {
  const uint8_t bytes[] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                           static_cast<uint8_t>(rgb)};
  return hexBytes(bytes);
}

}  // namespace ce::cesim
