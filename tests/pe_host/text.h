// Text as the host writes it: UTF-8 of wide strings, and bytes as hex the way cesim's trace
// writes them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pe_host {

std::string utf8(const std::wstring& text);
std::wstring wide(const std::string& text);
std::string spacedHex(const uint8_t* bytes, size_t count);  // "01 0A 53"
std::string packedHex(const uint8_t* bytes, size_t count);  // "010A53"

}  // namespace pe_host
