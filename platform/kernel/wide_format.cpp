/*
 * Formatting is one pass from left to right: plain characters are copied, and each conversion is
 * parsed into a Conversion, turned into unpadded text and handed to pad(). Precision shapes that
 * text, as the fewest digits of a number or the most characters of a string, while width is
 * applied last and only adds. Argument types are read from the format alone, so the arguments
 * passed must match it.
 */
#include "kernel/wide_format.h"

#include <cstdint>

namespace ce::text {
namespace {

struct Conversion {
  bool left = false;
  bool zero = false;
  bool alternate = false;
  int width = 0;
  int precision = -1;
  char size = 0;  // 'h', 'l' or 0
};

// Text as wide as the field or wider is added whole, never cut. The '-' flag wins over '0', and
// zeros are used only when the caller passes numeric as true.
void pad(std::u16string& out, const std::u16string& body, const Conversion& conv, bool numeric) {
  size_t width = conv.width > 0 ? static_cast<size_t>(conv.width) : 0;
  if (body.size() >= width) {
    out += body;
  } else if (conv.left) {
    out += body;
    out.append(width - body.size(), u' ');
  } else if (conv.zero && numeric) {
    // Zeros go after a sign or a 0x prefix.
    size_t prefix = 0;
    if (!body.empty() && body[0] == u'-') prefix = 1;
    if (body.size() >= 2 && body[0] == u'0' && (body[1] == u'x' || body[1] == u'X')) prefix = 2;
    out.append(body, 0, prefix);
    // For "%05d" and -5 the body "-5" has a prefix of 1, so "-", three zeros and "5" give "-0005";
    // "%#06x" and 255 give "0x00ff".
    out.append(width - body.size(), u'0');
    out.append(body, prefix);
  } else {
    out.append(width - body.size(), u' ');
    out += body;
  }
}

std::u16string digits(uint64_t value, unsigned base, bool upper, int precision) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::u16string text;
  // The loop runs at least once, so zero yields "0"; an explicit precision of 0 then turns that
  // into empty text.
  do {
    text.insert(text.begin(), static_cast<char16_t>(set[value % base]));
    value /= base;
  } while (value);
  if (precision == 0 && text == u"0") text.clear();
  if (precision > 0 && text.size() < static_cast<size_t>(precision)) {
    text.insert(0, static_cast<size_t>(precision) - text.size(), u'0');
  }
  return text;
}

std::u16string wideText(const char16_t* s, int precision) {
  if (!s) s = u"(null)";
  std::u16string text;
  for (size_t i = 0; s[i] && (precision < 0 || i < static_cast<size_t>(precision)); ++i) {
    text += s[i];
  }
  return text;
}

std::u16string narrowText(const char* s, int precision) {
  if (!s) s = "(null)";
  std::u16string text;
  for (size_t i = 0; s[i] && (precision < 0 || i < static_cast<size_t>(precision)); ++i) {
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9 becomes
    // U+00E9, not U+FFE9.
    text += static_cast<char16_t>(static_cast<unsigned char>(s[i]));
  }
  return text;
}

}  // namespace

std::u16string formatWide(const char16_t* format, va_list args) {
  std::u16string out;
  if (!format) return out;
  const char16_t* p = format;
  while (*p) {
    if (*p != u'%') {
      out += *p++;
      continue;
    }
    ++p;
    Conversion conv;
    for (;; ++p) {
      if (*p == u'-') {
        conv.left = true;
      } else if (*p == u'0') {
        conv.zero = true;
      } else if (*p == u'#') {
        conv.alternate = true;
      } else {
        break;
      }
    }
    while (*p >= u'0' && *p <= u'9') conv.width = conv.width * 10 + (*p++ - u'0');
    if (*p == u'.') {
      ++p;
      conv.precision = 0;
      while (*p >= u'0' && *p <= u'9') conv.precision = conv.precision * 10 + (*p++ - u'0');
    }
    if (*p == u'l' || *p == u'h') conv.size = static_cast<char>(*p++);
    char16_t type = *p;
    // A format that ends inside a conversion stops here, and the unfinished conversion prints
    // nothing.
    if (!type) break;
    ++p;
    switch (type) {
      case u'd':
      case u'i': {
        int32_t value = va_arg(args, int);
        if (conv.size == 'h') value = static_cast<int16_t>(value);
        // The value is widened before it is negated, because the magnitude of -2147483648 does not
        // fit in 32 bits.
        uint64_t magnitude = value < 0 ? uint64_t(-int64_t(value)) : uint64_t(value);
        std::u16string body = digits(magnitude, 10, false, conv.precision);
        if (value < 0) body.insert(body.begin(), u'-');
        // A given precision turns zero padding off: "%05.3d" and 7 give two spaces and "007".
        pad(out, body, conv, conv.precision < 0);
        break;
      }
      case u'u':
      case u'x':
      case u'X': {
        uint32_t value = va_arg(args, unsigned int);
        if (conv.size == 'h') value = static_cast<uint16_t>(value);
        std::u16string body = digits(value, type == u'u' ? 10 : 16, type == u'X', conv.precision);
        // The prefix is added after digits() has applied the precision, so it does not count as
        // digits; zero gets no prefix.
        if (conv.alternate && type != u'u' && value != 0) {
          body.insert(0, type == u'X' ? u"0X" : u"0x");
        }
        pad(out, body, conv, conv.precision < 0);
        break;
      }
      case u'p': {
        auto value = reinterpret_cast<uintptr_t>(va_arg(args, void*));
        pad(out, digits(value, 16, true, sizeof(void*) * 2), conv, false);
        break;
      }
      case u'c':
      case u'C': {
        int value = va_arg(args, int);
        // %c is wide unless 'h' is given, and %C is narrow unless 'l' is given. The %s and %S case
        // chooses its pointer type by the same rule.
        bool narrow = conv.size == 'h' || (type == u'C' && conv.size != 'l');
        char16_t c = narrow ? static_cast<char16_t>(static_cast<unsigned char>(value))
                            : static_cast<char16_t>(value);
        pad(out, std::u16string(1, c), conv, false);
        break;
      }
      case u's':
      case u'S': {
        bool narrow = conv.size == 'h' || (type == u'S' && conv.size != 'l');
        std::u16string body = narrow ? narrowText(va_arg(args, const char*), conv.precision)
                                     : wideText(va_arg(args, const char16_t*), conv.precision);
        pad(out, body, conv, false);
        break;
      }
      default:
        // "%%" and unknown types print the character itself.
        out += type;
        break;
    }
  }
  return out;
}

}  // namespace ce::text
