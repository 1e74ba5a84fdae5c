// The platform's wide text: the UTF-8 codec it shares with the host's tools, and the simple
// case folding it uses for names (registry keys, module and device names).
#pragma once
#include <string>
#include <string_view>

#include <ce/utf8.h>

namespace ce::text {

// Folding of ASCII, Latin-1 and basic Cyrillic letters to lower case.
char16_t fold(char16_t c);
std::u16string folded(std::u16string_view text);
bool equalFolded(std::u16string_view a, std::u16string_view b);
int compareFolded(std::u16string_view a, std::u16string_view b);

// The length of a NUL-terminated UTF-16 string (0 for null).
size_t length(const char16_t* text);
std::u16string_view view(const char16_t* text);

}  // namespace ce::text
