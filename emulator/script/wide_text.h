// Scenario text is UTF-8; the platform speaks UTF-16.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace ce::cesim {

// One code point from the front of `text`; nullopt where the UTF-8 is malformed (a stray or
// missing continuation byte, an overlong form, a surrogate), with at least one byte taken.
std::optional<char32_t> takeCodePoint(std::string_view& text);

// Malformed UTF-8 becomes U+FFFD, so any byte sequence converts.
std::u16string toUtf16(std::string_view text);
std::string toUtf8(std::u16string_view text);

}  // namespace ce::cesim
