// ASCII/UTF-8 and UTF-16 conversions for registry paths and trace lines of the stack.
#pragma once
#include <string>
#include <string_view>

namespace ce::usb {

std::u16string widen(std::string_view text);   // ASCII
std::string narrow(std::u16string_view text);  // UTF-8

}  // namespace ce::usb
