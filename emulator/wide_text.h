// Scenario text is UTF-8; the platform speaks UTF-16.
#pragma once
#include <string>
#include <string_view>

namespace ce::cesim {

// Malformed UTF-8 becomes U+FFFD, so any scenario byte sequence converts.
std::u16string toUtf16(std::string_view text);
std::string toUtf8(std::u16string_view text);

}  // namespace ce::cesim
