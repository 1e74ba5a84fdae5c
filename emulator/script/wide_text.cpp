/*
 * Converts between UTF-8 and UTF-16 one code point at a time. takeCodePoint shortens the caller's
 * view as it decodes, so toUtf16 simply loops until the view is empty, while toUtf8 pairs
 * surrogates itself. Neither conversion reports failure: input that can't be decoded comes out as
 * kReplacement.
 */
#include "script/wide_text.h"

namespace ce::cesim {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

// The view must not be empty, since its first byte is read before any size check.
std::optional<char32_t> takeCodePoint(std::string_view& s) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(0);
  size_t length = lead < 0x80         ? 1
                  : (lead >> 5) == 6  ? 2
                  : (lead >> 4) == 14 ? 3
                  : (lead >> 3) == 30 ? 4
                                      : 0;
  if (length == 0 || length > s.size()) {
    s.remove_prefix(1);
    if (length == 1) return lead;
    return std::nullopt;
  }
  // The mask keeps the lead's payload bits, 0x0F for length 3: E2 82 AC goes 0x2, 0x82, 0x20AC.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      // Only the lead is dropped, because the byte that broke the sequence may start a character
      // itself, as the 41 in C3 41.
      s.remove_prefix(1);
      return std::nullopt;
    }
    c = (c << 6) | (byte(i) & 0x3F);
  }
  // Indexed by length, the smallest value that needs that many bytes: C0 80 decodes to 0, below
  // 0x80, and is refused.
  static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  s.remove_prefix(length);
  if (c < kShortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return c;
}

std::u16string toUtf16(std::string_view text) {
  std::u16string out;
  while (!text.empty()) {
    char32_t c = takeCodePoint(text).value_or(kReplacement);
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string toUtf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // The increment consumes the low half, so the loop doesn't meet it again as a lone
      // surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace ce::cesim
