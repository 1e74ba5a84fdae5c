// The platform's printf-style formatting of wide strings (wsprintfW, NKDbgPrintfW):
// %s %c %d %i %u %x %X %p %%, flags '-' '0' '#', width, precision, 'l' and 'h' sizes.
// 'l' is the device's 32-bit long; %hs and %hc take narrow text, %S and %C the opposite
// width of %s and %c.
#pragma once
#include <cstdarg>
#include <string>

namespace ce::text {

std::u16string formatWide(const char16_t* format, va_list args);

}  // namespace ce::text
