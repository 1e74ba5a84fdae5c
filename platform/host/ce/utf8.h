// The platform's strings are UTF-16; the host's (file names, scenarios, the trace) are UTF-8.
// One codec for both ways, as strict as Unicode asks: overlong forms, surrogates and code
// points beyond U+10FFFF are malformed, so two readers of the same bytes never differ.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace ce::text {

// The code point at the front of `text` (not empty), taken off it. nullopt where the UTF-8 is
// malformed, with the malformed bytes taken: the longest start of a well-formed sequence, at least
// one byte (so a stray byte costs one U+FFFD and the byte after it is read afresh).
std::optional<char32_t> takeCodePoint(std::string_view& text);

// Malformed UTF-8 becomes one U+FFFD for each malformed run takeCodePoint takes, so any bytes
// convert.
std::u16string fromUtf8(std::string_view text);
// A lone surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);
// True when the UTF-16 text holds no lone surrogate.
bool isValidUtf16(std::u16string_view text);

}  // namespace ce::text
