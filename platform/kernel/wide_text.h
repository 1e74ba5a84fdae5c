// Conversions between the platform's UTF-16 strings and the host's UTF-8, and the simple
// case folding the platform uses for names (registry keys, module and device names).
#pragma once
#include <string>
#include <string_view>

namespace ce::text {

// Lone surrogates become U+FFFD.
std::string toUtf8(std::u16string_view text);
// Invalid UTF-8 bytes become U+FFFD.
std::u16string fromUtf8(std::string_view text);
// True when the UTF-16 text is valid (no lone surrogates).
bool isValidUtf16(std::u16string_view text);

// Folding of ASCII, Latin-1 and basic Cyrillic letters to lower case.
char16_t fold(char16_t c);
std::u16string folded(std::u16string_view text);
bool equalFolded(std::u16string_view a, std::u16string_view b);
int compareFolded(std::u16string_view a, std::u16string_view b);

// The length of a NUL-terminated UTF-16 string (0 for null).
size_t length(const char16_t* text);
std::u16string_view view(const char16_t* text);

}  // namespace ce::text
