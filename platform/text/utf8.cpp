#include <ce/utf8.h>

namespace ce::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHigh(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool isLow(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// What may follow a lead byte: how many continuation bytes, and the range of the first of
// them, which is where overlong forms, surrogates and code points past U+10FFFF show.
struct Lead {
  int continuations;
  unsigned char firstLow, firstHigh;
};

std::optional<Lead> leadOf(unsigned char b) {
  if (b < 0x80) return Lead{0, 0, 0};
  if (b < 0xC2) return std::nullopt;  // a continuation byte, or an overlong 2-byte lead
  if (b < 0xE0) return Lead{1, 0x80, 0xBF};
  if (b == 0xE0) return Lead{2, 0xA0, 0xBF};  // below U+0800 would be overlong
  if (b == 0xED) return Lead{2, 0x80, 0x9F};  // U+D800..U+DFFF are surrogates
  if (b < 0xF0) return Lead{2, 0x80, 0xBF};
  if (b == 0xF0) return Lead{3, 0x90, 0xBF};  // below U+10000 would be overlong
  if (b < 0xF4) return Lead{3, 0x80, 0xBF};
  if (b == 0xF4) return Lead{3, 0x80, 0x8F};  // beyond U+10FFFF
  return std::nullopt;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void appendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (c >> 10));
    out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
  }
}

}  // namespace

std::optional<char32_t> takeCodePoint(std::string_view& text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const std::optional<Lead> lead = leadOf(byte(0));
  if (!lead) {
    text.remove_prefix(1);
    return std::nullopt;
  }
  static constexpr unsigned char kPayload[] = {0x7F, 0x1F, 0x0F, 0x07};  // by continuations
  char32_t c = byte(0) & kPayload[lead->continuations];
  for (int k = 1; k <= lead->continuations; ++k) {
    const bool first = k == 1;
    const unsigned char low = first ? lead->firstLow : 0x80, high = first ? lead->firstHigh : 0xBF;
    if (static_cast<size_t>(k) >= text.size() || byte(k) < low || byte(k) > high) {
      text.remove_prefix(k);
      return std::nullopt;
    }
    c = (c << 6) | (byte(k) & 0x3F);
  }
  text.remove_prefix(lead->continuations + 1);
  return c;
}

std::u16string fromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  while (!text.empty()) appendUtf16(out, takeCodePoint(text).value_or(kReplacement));
  return out;
}

std::string toUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (isHigh(c) && i + 1 < text.size() && isLow(text[i + 1])) {
      appendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00));
    } else {
      appendUtf8(out, isHigh(c) || isLow(c) ? kReplacement : c);
    }
  }
  return out;
}

bool isValidUtf16(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (isHigh(text[i]) && i + 1 < text.size() && isLow(text[i + 1])) {
      ++i;
    } else if (isHigh(text[i]) || isLow(text[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace ce::text
